/*
 * Decides from the header of a 7z archive, without unpacking any file's data, whether the suite
 * takes the archive. Read checks the 32-byte signature header and loads the header it points to.
 * When that one is itself packed, a first Walk finds its single block and Unpacked expands it. A
 * second Walk then goes through the plain header and notes counts above the caller's limit,
 * unsupported features and damage, which Read turns into an outcome. Walk reports failure through
 * its state: its reads give zero from then on, so its loops test Ok() as they go.
 */
#include "foundation/utility/internal/CSevenZipHeader.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace QEL::Util {

namespace {

constexpr std::array<unsigned char, 6> kSignature = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Laid out as signature (6 bytes), version (2), CRC of the last 20 bytes (4), then the header's
// offset (8), size (8) and CRC (4). Offsets in the archive count from the end of these 32 bytes.
constexpr std::size_t kSignatureHeaderBytes = 32;
// libarchive takes no more coders in a folder; 7-Zip writes at most four.
constexpr std::uint64_t kMostCoders = 4;
// With at most four coders a folder has no more than 128 streams each way, so the sums in
// ReadFolder cannot wrap.
constexpr std::uint64_t kMostCoderStreams = 32;

// The property ids of the 7z header.
enum Id : std::uint8_t {
    // Zero is also what Walk::Byte gives after a failure, so it can never be taken for the start
    // of a section then.
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEncodedHeader = 0x17,
};

const std::vector<unsigned char> kCopy = {0x00};
const std::vector<unsigned char> kLzma = {0x03, 0x01, 0x01};
const std::vector<unsigned char> kLzma2 = {0x21};
const std::vector<unsigned char> kAes = {0x06, 0xF1, 0x07, 0x01};

// The methods the unpacker (libarchive) takes: Copy, Delta, the branch
// filters x86 (BCJ and BCJ2), PowerPC, IA-64, ARM, ARM Thumb and SPARC, LZMA,
// LZMA2, PPMd, Deflate and BZip2. Encryption (06 F1 ..) is told per entry.
bool IsTaken(const std::vector<unsigned char>& method) {
    static const std::vector<std::vector<unsigned char>> taken = {
        kCopy,
        {0x03},
        {0x03, 0x03, 0x01, 0x03},
        {0x03, 0x03, 0x01, 0x1B},
        {0x03, 0x03, 0x02, 0x05},
        {0x03, 0x03, 0x04, 0x01},
        {0x03, 0x03, 0x05, 0x01},
        {0x03, 0x03, 0x07, 0x01},
        {0x03, 0x03, 0x08, 0x05},
        kLzma,
        kLzma2,
        {0x03, 0x04, 0x01},
        {0x04, 0x01, 0x08},
        {0x04, 0x02, 0x02},
    };
    return std::find(taken.begin(), taken.end(), method) != taken.end() ||
           (method.size() == 4 && method[0] == 0x06 && method[1] == 0xF1);
}

// What a method not taken is called: "a filter ... (ARM64)", "a method ... (Deflate64)".
std::string MethodNotTaken(const std::vector<unsigned char>& method) {
    struct Named {
        std::vector<unsigned char> id;
        const char* kind;
        const char* name;
    };
    static const std::vector<Named> named = {
        {{0x0A}, "filter", "ARM64"},
        {{0x0B}, "filter", "RISC-V"},
        {{0x02, 0x03, 0x02}, "filter", "Swap2"},
        {{0x02, 0x03, 0x04}, "filter", "Swap4"},
        {{0x04, 0x01, 0x09}, "method", "Deflate64"},
    };
    for (const Named& n : named)
        if (n.id == method)
            return std::string("a ") + n.kind + " the suite does not take (" + n.name + ")";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Two digits a byte, high half first: the bytes 04 01 0A read 04010A.
    std::string id;
    for (const unsigned char byte : method) {
        id += kHex[byte >> 4];
        id += kHex[byte & 0x0F];
    }
    return "a method the suite does not take (method id " + (id.empty() ? std::string("none") : id) + ")";
}

// Owns a read-only descriptor for the length of one call. A failed open leaves -1, which the
// callers test through Get() before reading.
class Fd {
public:
    explicit Fd(const fs::path& file) : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // Exactly `size` bytes at `offset`.
    bool ReadAt(void* into, std::size_t size, std::uint64_t offset) const {
        auto* bytes = static_cast<unsigned char*>(into);
        while (size > 0) {
            const ssize_t got = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero is the end of the file: a file shorter than asked for is a failure, not a short
            // answer.
            if (got <= 0)
                return false;
            bytes += got;
            size -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    int m_fd;
};

// Reads a little-endian number from its last byte down: 34 12 gives 0x12 first, then 0x1234. More
// than eight bytes would not fit.
std::uint64_t Little(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// One coder of a folder: its method and properties.
struct Coder {
    std::vector<unsigned char> method;
    std::vector<unsigned char> properties;
};

// What a folder holds that the rest of the header refers to.
struct Folder {
    std::uint64_t outStreams = 0;
    bool crcDefined = false;
    // Stands when the header has no kNumUnpackStream section: the folder then holds a single file.
    std::uint64_t unpackStreams = 1;
    std::uint64_t unpackSize = 0; // of its last out stream
    std::uint32_t crc = 0;
    std::vector<Coder> coders;
};

// The positions and sizes of packed parts serve Read only for finding a packed header; in the
// plain header they are read to get past them.
struct StreamsInfo {
    std::uint64_t packPos = 0;
    std::vector<std::uint64_t> packSizes;
    std::vector<Folder> folders;
};

// Walks header bytes held in memory. Any read past the end, or a count above
// the limit, ends the walk: every later read gives zero.
class Walk {
public:
    // Walks `bytes` from `start` on.
    Walk(const std::vector<unsigned char>& bytes, std::size_t start, std::uint64_t mostCount)
        : m_bytes(bytes), m_at(start), m_mostCount(mostCount) {}

    // A walk ends in two ways that Read tells apart: the bytes make no sense, or a count is above
    // the limit.
    bool Ok() const { return !m_damaged && m_tooMany == nullptr; }
    bool Damaged() const { return m_damaged; }
    const char* TooMany() const { return m_tooMany; }
    std::uint64_t Count() const { return m_count; }
    // The count was not read to its end: it is at least Count().
    bool CountIsLeast() const { return m_countIsLeast; }
    // The first method of a folder the unpacker does not take; empty when none.
    const std::vector<unsigned char>& MethodNotTaken() const { return m_methodNotTaken; }
    const std::string& Unsupported() const { return m_unsupported; }

    std::uint8_t Byte() {
        if (!Ok() || m_at >= m_bytes.size())
            return Fail(), 0;
        return m_bytes[m_at++];
    }
    // The 7z NUMBER: the leading one bits of the first byte tell how many bytes follow.
    std::uint64_t Number() {
        // A first byte below 0x80 is the value itself. For 81 02 one leading bit is set, so one
        // byte follows and gives the low part, 2; the bits of the first byte below the mask, here
        // 1, go above it: 1 * 256 + 2 = 258. FF takes eight following bytes.
        const std::uint8_t first = Byte();
        std::uint8_t mask = 0x80;
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0)
                return value | (static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i));
            value |= static_cast<std::uint64_t>(Byte()) << (8 * i);
            mask >>= 1;
        }
        return value;
    }
    void Skip(std::uint64_t count) {
        // m_at never passes the end, so this difference cannot wrap; m_at + count could, for a
        // declared count near 2^64.
        if (!Ok() || count > m_bytes.size() - m_at)
            return Fail();
        m_at += static_cast<std::size_t>(count);
    }
    std::vector<unsigned char> Bytes(std::uint64_t count) {
        // Tested before the copy, so a declared length cannot ask for more memory than the header
        // has bytes.
        if (!Ok() || count > m_bytes.size() - m_at)
            return Fail(), std::vector<unsigned char>{};
        std::vector<unsigned char> out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at),
                                       m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + count));
        m_at += static_cast<std::size_t>(count);
        return out;
    }
    void Expect(std::uint8_t id) {
        if (Byte() != id)
            Fail();
    }
    // A count the header declares; above the limit the walk ends.
    std::uint64_t Counted(const char* what, std::uint64_t value) {
        // A value equal to the limit still passes. Once the walk has ended the answer is 0, so the
        // caller's resize and loops do nothing.
        if (Ok() && value > m_mostCount) {
            m_tooMany = what;
            m_count = value;
        }
        return Ok() ? value : 0;
    }
    void NotTaken(std::string why) {
        // The reason is stored before Fail, since it is taken only while the walk is Ok. Both
        // marks are then set, and Read must ask for the reason before it asks for damage.
        if (Ok() && m_unsupported.empty())
            m_unsupported = std::move(why);
        Fail();
    }

    // A digest per item; which are defined, when asked.
    void Digests(std::uint64_t count, std::vector<Folder>* folders = nullptr) {
        // Nonzero means that every item has a digest and no bit field follows.
        const bool all = Byte() != 0;
        std::vector<bool> defined(static_cast<std::size_t>(count), all);
        if (!all) {
            std::uint8_t bits = 0;
            for (std::uint64_t i = 0; i < count && Ok(); ++i) {
                if (i % 8 == 0)
                    bits = Byte();
                // The high bit comes first: item 0 is bit 0x80 of the first byte, item 9 is bit
                // 0x40 of the second.
                defined[static_cast<std::size_t>(i)] = (bits & (0x80 >> (i % 8))) != 0;
            }
        }
        for (std::uint64_t i = 0; i < count && Ok(); ++i) {
            if (!defined[static_cast<std::size_t>(i)])
                continue;
            // Read even when no folder wants it, to get past its four bytes.
            const std::vector<unsigned char> crc = Bytes(4);
            if (folders != nullptr && Ok()) {
                (*folders)[static_cast<std::size_t>(i)].crcDefined = true;
                (*folders)[static_cast<std::size_t>(i)].crc =
                    static_cast<std::uint32_t>(Little(crc.data(), 4));
            }
        }
    }

    void PackInfo(StreamsInfo& info) {
        info.packPos = Number();
        const std::uint64_t count = Counted("packed parts", Number());
        for (std::uint8_t id = Byte(); Ok() && id != kEnd; id = Byte()) {
            if (id == kSize) {
                // A repeated size section replaces the sizes read before instead of adding to
                // them.
                info.packSizes.clear();
                for (std::uint64_t i = 0; i < count && Ok(); ++i)
                    info.packSizes.push_back(Number());
            } else if (id == kCrc) {
                Digests(count);
            } else {
                Fail();
            }
        }
    }

    // Reads the coders, then the pairs that join one coder's stream to another's, then the indices
    // of the streams fed from the archive. Pairs and indices are read only to reach what follows;
    // the coders and the number of out streams are kept, as UnpackInfo needs that number to read
    // the sizes.
    void ReadFolder(Folder& folder) {
        const std::uint64_t coders = Number();
        if (Ok() && (coders == 0 || coders > kMostCoders))
            return NotTaken("a folder of " + std::to_string(coders) + " coders");
        std::uint64_t inStreams = 0;
        for (std::uint64_t i = 0; i < coders && Ok(); ++i) {
            // The low four bits are the length of the method id; 0x10 says that stream counts
            // follow, 0x20 that properties do. So 0x23 is a three-byte id with properties, one
            // stream in and one out, as for LZMA.
            const std::uint8_t flags = Byte();
            if ((flags & 0x80) != 0)
                return NotTaken("alternative coders");
            Coder coder;
            coder.method = Bytes(flags & 0x0F);
            // Only noted, and the walk goes on: a count above the limit or damage found further on
            // is told instead of the method.
            if (Ok() && m_methodNotTaken.empty() && !IsTaken(coder.method))
                m_methodNotTaken = coder.method;
            std::uint64_t in = 1;
            std::uint64_t out = 1;
            if ((flags & 0x10) != 0) {
                in = Number();
                out = Number();
            }
            if (Ok() && (in > kMostCoderStreams || out > kMostCoderStreams))
                return NotTaken("a coder of " + std::to_string(in) + " by " + std::to_string(out) +
                                " streams");
            if ((flags & 0x20) != 0)
                coder.properties = Bytes(Number());
            inStreams += in;
            folder.outStreams += out;
            folder.coders.push_back(std::move(coder));
        }
        // Keeps both subtractions below from wrapping.
        if (!Ok() || folder.outStreams == 0 || inStreams < folder.outStreams - 1)
            return Fail();
        const std::uint64_t bindPairs = folder.outStreams - 1;
        for (std::uint64_t i = 0; i < bindPairs && Ok(); ++i) {
            Number();
            Number();
        }
        // In streams that no pair feeds come from the archive. BCJ2 with four in streams, fed by
        // three LZMA coders, has 7 in and 4 out, so 3 pairs and 4 packed streams. For a single
        // packed stream no index is written.
        const std::uint64_t packed = inStreams - bindPairs;
        if (packed > 1)
            for (std::uint64_t i = 0; i < packed && Ok(); ++i)
                Number();
    }

    void UnpackInfo(StreamsInfo& info) {
        Expect(kFolder);
        const std::uint64_t count = Counted("packed blocks", Number());
        if (Byte() != 0 && Ok())
            return NotTaken("folders kept outside the header");
        info.folders.resize(static_cast<std::size_t>(count));
        for (Folder& folder : info.folders) {
            if (!Ok())
                return;
            ReadFolder(folder);
        }
        Expect(kCodersUnpackSize);
        // The header gives a size for each out stream, folder by folder; each overwrites the one
        // before, so the last one stays.
        for (Folder& folder : info.folders)
            for (std::uint64_t i = 0; i < folder.outStreams && Ok(); ++i)
                folder.unpackSize = Number();
        for (std::uint8_t id = Byte(); Ok() && id != kEnd; id = Byte()) {
            if (id == kCrc)
                Digests(count, &info.folders);
            else
                Fail();
        }
    }

    // Tells into how many files the data of each folder splits. It must come after UnpackInfo,
    // which sets the number of folders and whether each has a digest of its own.
    void SubStreamsInfo(std::vector<Folder>& folders) {
        std::uint8_t id = Byte();
        if (id == kNumUnpackStream) {
            // Every folder's count is read before the sum is held to the
            // limit, so that the refusal tells the whole of it.
            std::uint64_t total = 0;
            bool whole = true;
            for (Folder& folder : folders) {
                folder.unpackStreams = Number();
                if (!Ok() || folder.unpackStreams > UINT64_MAX - total) {
                    whole = false;
                    break;
                }
                total += folder.unpackStreams;
            }
            // With a limit of 10 and folders of 6 and 7 files the count is 13. If the bytes run
            // out after folders of 8 and 7, it is told as at least 15, and this goes before the
            // damage.
            if (total > m_mostCount && m_tooMany == nullptr) {
                m_tooMany = "files with data";
                m_count = total;
                m_countIsLeast = !whole;
                return;
            }
            id = Byte();
        }
        if (id == kSize) {
            // A folder of n files lists n - 1 sizes, as the last one follows from the folder's own
            // size. The loop therefore starts at 1.
            for (const Folder& folder : folders)
                for (std::uint64_t i = 1; i < folder.unpackStreams && Ok(); ++i)
                    Number();
            id = Byte();
        }
        // A folder with a single file and a digest of its own is not given a second one here. One
        // such folder and another of 3 files make 3 digests.
        std::uint64_t unknownCrcs = 0;
        for (const Folder& folder : folders)
            if (folder.unpackStreams != 1 || !folder.crcDefined)
                unknownCrcs += folder.unpackStreams;
        for (; Ok() && id != kEnd; id = Byte()) {
            if (id == kCrc)
                Digests(unknownCrcs);
            else
                Fail();
        }
    }

    // When `id` opens `section`, reads it and gives the id after it; else `id`.
    template <typename Read>
    std::uint8_t Optional(std::uint8_t id, std::uint8_t section, Read read) {
        // Sections come in a fixed order and each may be absent. An id that is not this section's
        // is handed on unread, and one that fits no section ends at the caller's test for kEnd.
        if (id != section)
            return id;
        read();
        return Byte();
    }

    void Streams(StreamsInfo& info) {
        std::uint8_t id = Optional(Byte(), kPackInfo, [&] { PackInfo(info); });
        id = Optional(id, kUnpackInfo, [&] { UnpackInfo(info); });
        id = Optional(id, kSubStreamsInfo, [&] { SubStreamsInfo(info.folders); });
        if (id != kEnd)
            Fail();
    }

    // Each property is a type, a length and that many bytes, up to a type of 0. The length lets
    // any type be passed over without knowing it.
    void Properties() {
        for (std::uint64_t type = Number(); Ok() && type != 0; type = Number())
            Skip(Number());
    }

    // The unpacked header, after its first byte (kHeader).
    void Header() {
        StreamsInfo streams;
        std::uint8_t id = Optional(Byte(), kArchiveProperties, [&] { Properties(); });
        id = Optional(id, kAdditionalStreamsInfo, [&] { Streams(streams); });
        id = Optional(id, kMainStreamsInfo, [&] { Streams(streams); });
        id = Optional(id, kFilesInfo, [&] {
            // Only the number of entries matters here; what is recorded about them is passed over
            // as properties.
            Counted("entries", Number());
            Properties();
        });
        if (id != kEnd)
            Fail();
    }

private:
    // Reads after a count above the limit fail too, but that is not damage: the walk was ended by
    // the count.
    void Fail() { m_damaged = m_damaged || m_tooMany == nullptr; }

    // Refers to the caller's bytes, which must stay unchanged for as long as the walk reads.
    const std::vector<unsigned char>& m_bytes;
    std::size_t m_at;
    std::uint64_t m_mostCount;
    bool m_damaged = false;
    const char* m_tooMany = nullptr;
    std::uint64_t m_count = 0;
    bool m_countIsLeast = false;
    std::string m_unsupported;
    std::vector<unsigned char> m_methodNotTaken;
};

// Unpacks a header packed by one coder (LZMA, LZMA2 or stored) into `out`.
bool Unpacked(const Coder& coder, const std::vector<unsigned char>& packed, std::vector<unsigned char>& out,
              std::string& unsupported) {
    if (coder.method == kCopy) {
        // The caller sizes `out` to the length the header declares, and each way of unpacking must
        // fill exactly that.
        if (packed.size() != out.size())
            return false;
        out = packed;
        return true;
    }
    // The second entry stays LZMA_VLI_UNKNOWN: it ends the filter list for liblzma.
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (coder.method == kLzma)
        filters[0].id = LZMA_FILTER_LZMA1;
    else if (coder.method == kLzma2)
        filters[0].id = LZMA_FILTER_LZMA2;
    else {
        unsupported = coder.method == kAes ? "its header is encrypted"
                                           : "its header is packed by a method the suite does not take";
        return false;
    }
    if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(), coder.properties.size()) !=
        LZMA_OK)
        return false;
    // No match reaches back further than the header is long: a dictionary the
    // header declares larger is never filled.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // A dictionary declared as 64 MiB for a header of 10000 bytes becomes 10000; for one of 500
    // bytes it becomes liblzma's minimum, 4096.
    options->dict_size = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(options->dict_size, out.size())));
    lzma_stream stream = LZMA_STREAM_INIT;
    const bool started = lzma_raw_decoder(&stream, filters) == LZMA_OK;
    // liblzma allocated the options with malloc, as no allocator was given. They are needed only
    // to set the decoder up, so they are freed whether that worked or not.
    std::free(filters[0].options);
    if (!started)
        return false;
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK && stream.avail_out > 0) {
        // A call that neither takes input nor gives output will not get further, as when the
        // packed bytes are cut short; without this test the loop would rest on liblzma's own
        // error.
        const std::size_t before = stream.avail_in + stream.avail_out;
        result = lzma_code(&stream, stream.avail_in > 0 ? LZMA_RUN : LZMA_FINISH);
        if (stream.avail_in + stream.avail_out == before)
            break;
    }
    // Full output is what counts: LZMA data in a 7z need not carry an end mark, so LZMA_OK is as
    // good as LZMA_STREAM_END, while an end mark before `out` is full is a failure.
    const bool whole = stream.avail_out == 0 && (result == LZMA_OK || result == LZMA_STREAM_END);
    lzma_end(&stream);
    return whole;
}

} // namespace

bool CSevenZipHeader::IsSevenZip(const fs::path& file) {
    const Fd fd(file);
    std::array<unsigned char, kSignature.size()> start{};
    return fd.Get() >= 0 && fd.ReadAt(start.data(), start.size(), 0) && start == kSignature;
}

CSevenZipHeader::Outcome CSevenZipHeader::Refuse(std::string why) {
    m_refusal = std::move(why);
    return Outcome::Refused;
}

CSevenZipHeader::Outcome CSevenZipHeader::Read(const fs::path& file, std::uint64_t mostCount) {
    // Cleared first, so that an object used again tells nothing of the file before.
    m_refusal.clear();
    m_counted = "";
    m_count = 0;
    m_countIsLeast = false;
    const std::string damaged = "it is damaged (its 7z header cannot be read)";
    const Fd fd(file);
    struct stat status {};
    unsigned char start[kSignatureHeaderBytes];
    if (fd.Get() < 0 || ::fstat(fd.Get(), &status) != 0 || !fd.ReadAt(start, sizeof start, 0))
        return Refuse(damaged);
    const auto fileBytes = static_cast<std::uint64_t>(status.st_size);
    // Covers bytes 12 to 31, that is the offset, size and CRC of the header, so none of them is
    // used before this holds.
    if (lzma_crc32(start + 12, 20, 0) != Little(start + 8, 4))
        return Refuse(damaged);
    const std::uint64_t offset = Little(start + 12, 8);
    const std::uint64_t size = Little(start + 20, 8);
    const std::uint64_t roomAfter = fileBytes - kSignatureHeaderBytes;
    // In this order the subtraction cannot wrap: it is reached only when the offset fits. With 100
    // bytes of room and an offset of 90, a size of 20 is above the 10 left and is refused. Size 0
    // is refused as well, so header.front() below has a byte to read.
    if (size == 0 || offset > roomAfter || size > roomAfter - offset)
        return Refuse(damaged);
    auto tooLarge = [&](std::uint64_t bytes) {
        return Refuse("its 7z header takes " + std::to_string(bytes) + " bytes, more than the " +
                      std::to_string(kMostHeaderBytes) + " bytes the header of any study's archive takes");
    };
    // Tested before the buffer is made, so the declared size never decides alone how much memory
    // is taken.
    if (size > kMostHeaderBytes)
        return tooLarge(size);
    std::vector<unsigned char> header(static_cast<std::size_t>(size));
    if (!fd.ReadAt(header.data(), header.size(), kSignatureHeaderBytes + offset) ||
        lzma_crc32(header.data(), header.size(), 0) != Little(start + 28, 4))
        return Refuse(damaged);

    if (header.front() == kEncodedHeader) {
        // The header is packed: its own small header says where and how.
        StreamsInfo info;
        // Starts after the id byte. The limit is 1 because a packed header is one block from one
        // packed part; more of either ends the walk and is refused as damage.
        Walk walk(header, 1, 1);
        walk.Streams(info);
        if (!walk.Unsupported().empty())
            return Refuse("its header is packed in a way the suite does not take (" + walk.Unsupported() +
                          ")");
        if (!walk.Ok() || info.folders.size() != 1 || info.packSizes.size() != 1)
            return Refuse(damaged);
        const Folder& folder = info.folders.front();
        const std::uint64_t packedBytes = info.packSizes.front();
        if (info.packPos > roomAfter || packedBytes > roomAfter - info.packPos)
            return Refuse(damaged);
        if (folder.unpackSize > kMostHeaderBytes)
            return tooLarge(folder.unpackSize);
        if (packedBytes > kMostHeaderBytes)
            return tooLarge(packedBytes);
        // Only a single coder is unpacked. Among several, AES gets its own wording, so that the
        // user learns that the header is encrypted.
        if (folder.coders.size() != 1) {
            const bool encrypted = std::any_of(folder.coders.begin(), folder.coders.end(),
                                               [](const Coder& c) { return c.method == kAes; });
            return Refuse(encrypted ? "its header is encrypted"
                                    : "its header is packed by a method the suite does not take");
        }
        std::vector<unsigned char> packed(static_cast<std::size_t>(packedBytes));
        if (!fd.ReadAt(packed.data(), packed.size(), kSignatureHeaderBytes + info.packPos))
            return Refuse(damaged);
        // From here on `header` is the unpacked one, and the code below treats it like a header
        // that was stored plain.
        header.assign(static_cast<std::size_t>(folder.unpackSize), 0);
        std::string unsupported;
        if (!Unpacked(folder.coders.front(), packed, header, unsupported))
            return Refuse(unsupported.empty() ? damaged : unsupported);
        if (folder.crcDefined && lzma_crc32(header.data(), header.size(), 0) != folder.crc)
            return Refuse(damaged);
    }
    // Only one layer is unpacked: a packed header that holds another packed one is refused here.
    // It may also have declared 0 bytes, hence the test for empty before front().
    if (header.empty() || header.front() != kHeader)
        return Refuse(damaged);
    Walk walk(header, 1, mostCount);
    walk.Header();
    // The order matters, since several marks can be set at once: a count above the limit may come
    // with damage, and an unsupported feature always does. The most telling one is asked for
    // first.
    if (walk.TooMany() != nullptr) {
        m_counted = walk.TooMany();
        m_count = walk.Count();
        m_countIsLeast = walk.CountIsLeast();
        return Outcome::TooMany;
    }
    if (!walk.Unsupported().empty())
        return Refuse("it holds " + walk.Unsupported() + ", which the suite does not take");
    if (walk.Damaged())
        return Refuse(damaged);
    // libarchive meets such a method only when it reads the data, and calls it damage.
    if (!walk.MethodNotTaken().empty())
        return Refuse("it is packed with " + MethodNotTaken(walk.MethodNotTaken()));
    return Outcome::Taken;
}

} // namespace QEL::Util
