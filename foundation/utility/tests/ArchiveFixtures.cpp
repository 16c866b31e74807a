/*
 * Builds tar, gzip, zip and 7z archives as strings in memory, so that declared sizes and counts
 * can be chosen apart from the bytes that follow them. The tar functions share one header writer;
 * gzip and zip share a deflate stream that compresses a little and repeats it; the 7z functions
 * either go through libarchive or put the format together from numbers, checksums and an
 * LZMA-packed header. Checksums, lengths and offsets are taken from bytes already complete, so the
 * order of the appends matters. A compressor or writer that fails ends in an exception.
 */
#include "foundation/utility/tests/ArchiveFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ArchiveFixtures {

namespace {

// The unit in which zeros are compressed and repeated; ZerosStream accepts whole multiples of it.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// Fills one 512-byte ustar header. Names and link targets are cut at 100 bytes, and `size` is
// written as given, whether or not that much content follows.
std::string Header(const std::string& name, char type, std::uint64_t size, const std::string& link) {
    char header[512] = {};
    std::memcpy(header, name.data(), std::min<std::size_t>(name.size(), 100));
    std::snprintf(header + 100, 8, "%07o", 0644);
    std::snprintf(header + 108, 8, "%07o", 0);
    std::snprintf(header + 116, 8, "%07o", 0);
    // Eleven octal digits and a closing NUL, enough for sizes below 8 GiB: 1000 becomes
    // 00000001750.
    std::snprintf(header + 124, 12, "%011llo", static_cast<unsigned long long>(size));
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = type;
    std::memcpy(header + 157, link.data(), std::min<std::size_t>(link.size(), 100));
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    // The checksum counts its own eight bytes as spaces, so they are blanked first and summed with
    // all the other fields already in place. Writing six digits and a NUL afterwards leaves the
    // last of these spaces standing.
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    // Summed as unsigned bytes, since a plain char may be negative and would spoil the sum for
    // names outside ASCII.
    for (unsigned char c : header)
        sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    return std::string(header, sizeof header);
}

// Lowest byte first, whatever the machine's own order: 0x04034b50 comes out as 50 4B 03 04.
void Put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// Deflates `in` into `out` up to `flush`.
void Deflate(z_stream& z, const std::string& in, int flush, std::string& out) {
    // The const is cast away for zlib's pointer type; deflate reads the input without changing it.
    // The length goes into a 32-bit field, so one call takes less than 4 GiB.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char block[1 << 16];
    int result = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        result = deflate(&z, flush);
        // Z_BUF_ERROR is let through: when the pending output exactly filled the last block, the
        // next call may find nothing left to do, and the loop then ends because the block has
        // room.
        if (result == Z_STREAM_ERROR)
            throw std::runtime_error("deflate failed");
        out.append(block, sizeof block - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

// The stream and the CRC-32 of `prefix`, `bytes` zeros and `suffix` zeros.
std::string ZerosStream(std::uint64_t bytes, const std::string& prefix, std::uint64_t suffix, uLong& crc) {
    if (bytes % kChunk != 0)
        throw std::invalid_argument("whole mebibytes of zeros only");
    z_stream z{};
    // Negative window bits give a raw deflate stream without zlib's own header and checksum, which
    // is what gzip and zip members hold.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    Deflate(z, prefix, Z_FULL_FLUSH, out);
    crc = crc32(0L, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
    // After a full flush nothing refers back: every whole chunk of zeros
    // deflates to the same bytes, which may simply be repeated.
    const std::string zeros(kChunk, '\0');
    const uLong chunkCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.data()), kChunk);
    std::string chunk;
    for (std::uint64_t i = 0; i < bytes / kChunk; ++i) {
        // The first two chunks really go through the compressor, and the output of the second
        // serves for all later ones. For 1 GiB that is 1024 rounds of the loop with two runs of
        // Deflate.
        if (i < 2) {
            chunk.clear();
            Deflate(z, zeros, Z_FULL_FLUSH, chunk);
        }
        out += chunk;
        // Extends the checksum by one chunk from the chunk's own CRC and length, without reading
        // the zeros again.
        crc = crc32_combine(crc, chunkCrc, kChunk);
    }
    // Needed even when `suffix` is 0, because finishing writes the final block that ends the
    // stream. The suffix is held in memory whole, unlike the repeated chunks.
    const std::string tail(suffix, '\0');
    Deflate(z, tail, Z_FINISH, out);
    crc =
        crc32_combine(crc, crc32(0L, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(suffix)),
                      static_cast<z_off_t>(suffix));
    deflateEnd(&z);
    return out;
}

// The 7z NUMBER: as many bytes follow the first as it has leading one bits.
void PutNumber(std::string& out, std::uint64_t value) {
    // Counts the extra bytes needed, each adding seven bits of range. 1000 needs one: its high
    // bits, 3, join the marker 0x80 in the first byte and the low byte follows, giving 83 E8.
    int extra = 0;
    while (extra < 8 && value >= (std::uint64_t{1} << (7 * (extra + 1))))
        ++extra;
    // With eight extra bytes the first byte is all marker (0xFF); shifting a 64-bit value by 64
    // would be undefined, hence the separate case.
    const auto high = extra < 8 ? static_cast<unsigned>(value >> (8 * extra)) : 0u;
    out += static_cast<char>(((0xFF00u >> extra) & 0xFF) | high);
    for (int i = 0; i < extra; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put64(std::string& out, std::uint64_t value) {
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t Crc(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// `plain` packed as a raw LZMA stream; `properties` its five property bytes.
std::string Lzma(const std::string& plain, std::string& properties) {
    // A raw stream carries no header of its own, so a decoder needs the five property bytes from
    // elsewhere; SevenZipDeclaring stores them in the archive's header.
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    options.dict_size = 1 << 20;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::uint32_t size = 0;
    properties.assign(5, '\0');
    if (lzma_properties_size(&size, &filters[0]) != LZMA_OK || size != 5 ||
        lzma_properties_encode(&filters[0], reinterpret_cast<std::uint8_t*>(properties.data())) != LZMA_OK)
        throw std::runtime_error("LZMA properties");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("lzma_raw_encoder failed");
    std::string packed;
    stream.next_in = reinterpret_cast<const std::uint8_t*>(plain.data());
    stream.avail_in = plain.size();
    std::uint8_t block[1 << 16];
    lzma_ret result = LZMA_OK;
    // The whole input is present from the start, so each call asks to finish and the loop merely
    // drains the output. The encoder is released before the result is checked, so a failure frees
    // it too.
    while (result == LZMA_OK) {
        stream.next_out = block;
        stream.avail_out = sizeof block;
        result = lzma_code(&stream, LZMA_FINISH);
        packed.append(reinterpret_cast<const char*>(block), sizeof block - stream.avail_out);
    }
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma_code failed");
    return packed;
}

} // namespace

std::string Tar(const std::vector<TarEntry>& entries) {
    std::string archive;
    for (const TarEntry& e : entries) {
        archive += Header(e.name, e.type, e.content.size(), e.link);
        archive += e.content;
        // Pads the content to a full 512-byte block: 1000 bytes get 24 more. The outer remainder
        // turns 512 into 0 when the content already ends on a block.
        archive.append((512 - e.content.size() % 512) % 512, '\0');
    }
    archive.append(1024, '\0');
    return archive;
}

std::string TarHead(const std::string& name, std::uint64_t size) {
    return Header(name, '0', size, "");
}

std::string DeflatedZeros(std::uint64_t bytes, const std::string& prefix, std::uint64_t suffix) {
    uLong crc = 0;
    return ZerosStream(bytes, prefix, suffix, crc);
}

std::string GzipOfZeros(std::uint64_t bytes, std::uint32_t trailerSize, const std::string& prefix,
                        std::uint64_t suffix) {
    uLong crc = 0;
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // stop.
    std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    gzip += ZerosStream(bytes, prefix, suffix, crc);
    // The checksum is the true one, so a wrong `trailerSize` is the one false statement in the
    // trailer.
    Put32(gzip, static_cast<std::uint32_t>(crc));
    Put32(gzip, trailerSize);
    return gzip;
}

std::string ZipOfZerosWithDescriptor(const std::string& name, std::uint64_t bytes,
                                     std::uint32_t declaredSize) {
    uLong crc = 0;
    const std::string data = ZerosStream(bytes, {}, 0, crc);
    const auto packed = static_cast<std::uint32_t>(data.size());
    const auto nameLength = static_cast<std::uint16_t>(name.size());
    std::string zip;
    Put32(zip, 0x04034b50); // local head: flag 8, the sizes follow the data
    for (std::uint16_t v : {20, 8, 8, 0, 0})
        Put16(zip, v);
    // CRC, packed size and unpacked size stay zero here; the descriptor after the data supplies
    // them.
    for (int i = 0; i < 3; ++i)
        Put32(zip, 0);
    Put16(zip, nameLength);
    Put16(zip, 0);
    zip += name + data;
    Put32(zip, 0x08074b50); // data descriptor
    Put32(zip, static_cast<std::uint32_t>(crc));
    Put32(zip, packed);
    Put32(zip, declaredSize);
    // Taken before the directory is appended, as the closing record has to say where the directory
    // begins.
    const auto directoryAt = static_cast<std::uint32_t>(zip.size());
    std::string directory;
    Put32(directory, 0x02014b50);
    for (std::uint16_t v : {20, 20, 8, 8, 0, 0})
        Put16(directory, v);
    Put32(directory, static_cast<std::uint32_t>(crc));
    Put32(directory, packed);
    Put32(directory, declaredSize);
    // The zeros are spelled as 16-bit values because the list must have one element type, and
    // `nameLength` is not an int.
    for (std::uint16_t v :
         {nameLength, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}})
        Put16(directory, v);
    Put32(directory, 0); // outside attributes
    Put32(directory, 0); // the local head's offset
    directory += name;
    zip += directory;
    Put32(zip, 0x06054b50);
    for (std::uint16_t v : {0, 0, 1, 1})
        Put16(zip, v);
    Put32(zip, static_cast<std::uint32_t>(directory.size()));
    Put32(zip, directoryAt);
    Put16(zip, 0);
    return zip;
}

std::string SevenZip(const std::vector<TarEntry>& entries) {
    archive* writer = archive_write_new();
    std::string out;
    // libarchive asks for a block at a time; a study-sized archive is kept whole.
    const auto write = [](archive*, void* data, const void* buffer, std::size_t length) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
    };
    if (archive_write_set_format_7zip(writer) != ARCHIVE_OK ||
        archive_write_set_format_option(writer, "7zip", "compression", "store") != ARCHIVE_OK ||
        archive_write_open(writer, &out, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error("7z writer");
    archive_entry* entry = archive_entry_new();
    for (const TarEntry& e : entries) {
        // One entry object serves for all, so it is cleared to keep fields of the previous entry
        // out of the next.
        archive_entry_clear(entry);
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type == '5' ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, e.type == '5' ? 0755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        if (archive_write_header(writer, entry) != ARCHIVE_OK ||
            (!e.content.empty() && archive_write_data(writer, e.content.data(), e.content.size()) < 0))
            throw std::runtime_error(std::string("7z writer: ") + archive_error_string(writer));
    }
    archive_entry_free(entry);
    // Closing writes the 7z header, so `out` is complete only after it.
    if (archive_write_close(writer) != ARCHIVE_OK)
        throw std::runtime_error("7z writer close");
    archive_write_free(writer);
    return out;
}

std::string SevenZipDeclaring(std::uint64_t entries, bool named) {
    std::string header("\x01\x05", 2); // the header, its files
    PutNumber(header, entries);
    header += '\x0E'; // every entry an empty stream: a folder
    // One bit per entry, rounded up to bytes: a million entries take 125000 bytes, all alike,
    // which pack down to very little.
    const std::uint64_t bits = (entries + 7) / 8;
    PutNumber(header, bits);
    header.append(bits, '\xFF');
    if (named) {
        header += '\x11';
        // Four bytes a name, one UTF-16 letter and its terminator, plus the byte in front that
        // says where the names are.
        PutNumber(header, 1 + 4 * entries);
        header += '\0'; // the names follow here
        // Doubles the text until it is long enough, then takes the part needed: for 3 entries it
        // grows from 4 to 16 bytes and 12 are used.
        std::string names("a\0\0\0", 4);
        while (names.size() < 4 * entries)
            names += names;
        header.append(names, 0, 4 * entries);
    }
    header.append(2, '\0'); // end of the files' properties, end of the header
    std::string properties;
    const std::string packed = Lzma(header, properties);

    std::string encoded("\x17\x06", 2); // packed header: where its stream lies
    PutNumber(encoded, 0);
    PutNumber(encoded, 1);
    encoded += '\x09';
    PutNumber(encoded, packed.size());
    encoded += std::string("\x00\x07\x0B\x01\x00\x01\x23\x03\x01\x01\x05", 11) + properties;
    encoded += '\x0C';
    // Length and CRC here are those of the header before packing, which a reader can check once it
    // has unpacked it.
    PutNumber(encoded, header.size());
    encoded += std::string("\x0A\x01", 2);
    Put32(encoded, Crc(header));
    encoded.append(2, '\0');

    std::string next;
    // The offset counts from the end of the 32-byte start of the archive, so it skips the packed
    // header and lands on `encoded`.
    Put64(next, packed.size());
    Put64(next, encoded.size());
    Put32(next, Crc(encoded));
    std::string archive("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    Put32(archive, Crc(next));
    return archive + next + packed + encoded;
}

std::string SevenZipOfBlocks(const std::vector<std::uint64_t>& filesPerBlock) {
    std::string header("\x01\x04\x06", 3); // the header, its streams, where they are packed
    PutNumber(header, 0);
    PutNumber(header, filesPerBlock.size());
    header += '\x09';
    // Each block has a packed stream of zero bytes, so the archive needs no data at all.
    for (std::size_t i = 0; i < filesPerBlock.size(); ++i)
        PutNumber(header, 0);
    header += '\x00';
    header += "\x07\x0B"; // the blocks: each one stored (Copy)
    PutNumber(header, filesPerBlock.size());
    header += '\x00';
    for (std::size_t i = 0; i < filesPerBlock.size(); ++i)
        header += std::string("\x01\x01\x00", 3);
    header += '\x0C';
    for (std::size_t i = 0; i < filesPerBlock.size(); ++i)
        PutNumber(header, 0);
    header += '\x00';
    header += "\x08\x0D"; // how many files each block holds
    // The count costs at most nine bytes however large it is: 2^40 files in one block take six.
    for (const std::uint64_t files : filesPerBlock)
        PutNumber(header, files);
    header.append(3, '\0'); // end of the counts' section, of the streams, of the header

    std::string next;
    // Offset 0, since no packed data stands between the start of the archive and this unpacked
    // header.
    Put64(next, 0);
    Put64(next, header.size());
    Put32(next, Crc(header));
    std::string archive("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    Put32(archive, Crc(next));
    return archive + next + header;
}

} // namespace ArchiveFixtures
