#include "foundation/utility/internal/CArchiveUnpacker.h"

#include "foundation/utility/internal/CSevenZipHeader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace QEL::Util {

namespace {

constexpr std::size_t kReadBlockBytes = 64 * 1024;
constexpr char kKindsTaken[] = "7z, zip or tar";

// libarchive gives names in the thread's locale: this thread reads them as
// UTF-8 (as 7-Zip writes them) whatever the program's locale is.
class Utf8Names {
public:
    Utf8Names() : m_locale(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (m_locale != static_cast<locale_t>(nullptr))
            m_previous = ::uselocale(m_locale);
    }
    ~Utf8Names() {
        if (m_locale != static_cast<locale_t>(nullptr)) {
            ::uselocale(m_previous);
            ::freelocale(m_locale);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t m_locale;
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

// Which readers an archive gets: a 7z only when it begins with the 7z
// signature (its header read first by CSevenZipHeader), a compressed stream
// only as a tar, anything else as a zip or a tar.
enum class Kind { SevenZip, Plain, Compressed };

class Reader {
public:
    Reader(const fs::path& file, Kind kind) : m_archive(archive_read_new()) {
        switch (kind) {
            case Kind::SevenZip:
                archive_read_support_format_7zip(m_archive);
                break;
            case Kind::Plain:
                archive_read_support_format_zip(m_archive);
                archive_read_support_format_tar(m_archive);
                break;
            case Kind::Compressed:
                archive_read_support_format_tar(m_archive);
                archive_read_support_filter_gzip(m_archive);
                archive_read_support_filter_bzip2(m_archive);
                archive_read_support_filter_xz(m_archive);
                archive_read_support_filter_lzma(m_archive);
                break;
        }
        m_open = archive_read_open_filename(m_archive, file.c_str(), kReadBlockBytes) == ARCHIVE_OK;
    }
    ~Reader() { archive_read_free(m_archive); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The reader of `file`'s kind.
    static std::unique_ptr<Reader> Of(const fs::path& file) {
        if (CSevenZipHeader::IsSevenZip(file))
            return std::make_unique<Reader>(file, Kind::SevenZip);
        auto compressed = std::make_unique<Reader>(file, Kind::Compressed);
        // Told by its filters, even when no format took what they give.
        if (compressed->IsCompressedStream())
            return compressed;
        return std::make_unique<Reader>(file, Kind::Plain);
    }

    archive* Get() const { return m_archive; }
    bool IsOpen() const { return m_open; }
    // libarchive's reason in brackets, when it gave one.
    std::string Reason() const {
        const char* text = archive_error_string(m_archive);
        return text != nullptr && *text != '\0' ? std::string(" (") + text + ")" : std::string();
    }
    // Read through a compression filter: skipping an entry means decompressing it.
    bool IsCompressedStream() const { return archive_filter_count(m_archive) > 1; }
    // The refusal of a file whose kind no reader took.
    std::string KindNotTaken() const {
        const std::string kinds = std::string("an archive of a kind the suite takes (") + kKindsTaken + ")";
        if (IsCompressedStream())
            return std::string("it is a bare ") + archive_filter_name(m_archive, 0) + " stream, not " + kinds;
        return "it is not " + kinds;
    }

private:
    archive* m_archive;
    bool m_open = false;
};

class File {
public:
    explicit File(int fd) : m_fd(fd) {}
    ~File() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int Get() const { return m_fd; }
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::string Quoted(const char* name) {
    return std::string("the entry \"") + name + "\"";
}

// The parts of an entry's path below the folder, "." and empty parts left
// out; false when the path would leave the folder, here or where a backslash
// separates.
bool SplitSafePath(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    std::string part;
    std::string piece;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        const bool end = i == path.size();
        if (end || path[i] == '/' || path[i] == '\\') {
            if (piece == "..")
                return false;
            piece.clear();
        } else {
            piece += path[i];
        }
        if (end || path[i] == '/') {
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    return true;
}

std::uint64_t DeclaredSize(archive_entry* entry) {
    if (archive_entry_filetype(entry) != AE_IFREG)
        return 0;
    return static_cast<std::uint64_t>(archive_entry_size(entry));
}

// Why an entry may not be unpacked, empty when it may; `parts` its path below the folder.
std::string EntryFault(archive_entry* entry, std::vector<std::string>& parts) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr)
        return "an entry's name cannot be read";
    if (!SplitSafePath(name, parts))
        return Quoted(name) + " would lie outside the target folder";
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK || archive_entry_symlink(entry) != nullptr ||
        archive_entry_hardlink(entry) != nullptr)
        return Quoted(name) + " is a link";
    if (type != AE_IFREG && type != AE_IFDIR)
        return Quoted(name) + " is neither a file nor a folder";
    // The suite never encrypts archives.
    if (archive_entry_is_encrypted(entry))
        return Quoted(name) + " is encrypted";
    if (type == AE_IFREG) {
        if (parts.empty())
            return Quoted(name) + " names no file";
        if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0)
            return Quoted(name) + " declares no size";
    }
    return {};
}

std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// `bytes` rounded up to whole blocks, and at least one block: what a file or
// folder of that length takes on the disk (an empty one still takes an inode).
std::uint64_t Blocks(std::uint64_t bytes, std::uint64_t blockBytes) {
    const std::uint64_t blocks = bytes / blockBytes + (bytes % blockBytes != 0 ? 1 : 0);
    return std::max<std::uint64_t>(blocks, 1) * blockBytes;
}

std::uint64_t EntryCost(archive_entry* entry, std::uint64_t blockBytes) {
    return Blocks(DeclaredSize(entry), blockBytes);
}

// What the file takes on the disk: its allocated blocks, or its length when that is more.
std::uint64_t DiskUse(const struct stat& status) {
    return std::max(static_cast<std::uint64_t>(status.st_blocks) * 512,
                    static_cast<std::uint64_t>(status.st_size));
}

std::uint64_t DiskUse(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? DiskUse(status) : 0;
}

bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

std::string CannotWrite(const std::string& name, const std::string& why) {
    return "\"" + name + "\" cannot be written (" + why + ")";
}

std::uint64_t EntryLimit(const CArchiveUnpacker::Room& room) {
    return std::min(room.ceilingEntries, room.freeEntries);
}

// "more than the N entries ..." for a count above the room's entry limit.
std::string MoreEntriesThan(const CArchiveUnpacker::Room& room, std::uint64_t count) {
    if (count > room.ceilingEntries)
        return "more than the " + std::to_string(room.ceilingEntries) +
               " entries any study of the suite holds";
    return "more than the " + std::to_string(room.freeEntries) +
           " files and folders the disk where it is unpacked can still make";
}

// What the entries take on the disk, held against its free bytes and the
// room's entries while they are made.
class DiskCharge {
public:
    explicit DiskCharge(const CArchiveUnpacker::Room& room) : m_room(room) {}

    // Why one more entry taking at least `bytes` may not be made; empty when it may.
    std::string RefuseEntry(std::uint64_t bytes) const {
        if (m_made + 1 > EntryLimit(m_room))
            return "it would make more than " + std::to_string(m_made) + " entries, " +
                   MoreEntriesThan(m_room, m_made + 1);
        return RefuseTaking(bytes);
    }
    // Why the open entry may not grow to take `bytes`; empty when it may.
    std::string RefuseTaking(std::uint64_t bytes) const {
        const std::uint64_t would = Add(m_closed, Blocks(bytes, m_room.blockBytes));
        if (would <= m_room.freeBytes)
            return {};
        return "its entries would take at least " + std::to_string(would) +
               " bytes on the disk, more than the " + std::to_string(m_room.freeBytes) +
               " bytes free where it is unpacked";
    }
    // The open entry takes `bytes` now, as far as the file system or its length tell.
    void Taking(std::uint64_t bytes) {
        m_open = std::max(m_open, Blocks(bytes, m_room.blockBytes));
        m_peak = std::max(m_peak, Add(m_closed, m_open));
    }
    void Closed() {
        m_closed = Add(m_closed, m_open);
        m_open = 0;
        ++m_made;
    }
    std::uint64_t Peak() const { return m_peak; }

private:
    const CArchiveUnpacker::Room& m_room;
    std::uint64_t m_closed = 0;
    std::uint64_t m_open = 0;
    std::uint64_t m_made = 0;
    std::uint64_t m_peak = 0;
};

// Makes the first `count` folders of `parts` below `into` that are missing,
// each charged; empty when done, else why not.
std::string MakeFolders(const fs::path& into, const std::vector<std::string>& parts, std::size_t count,
                        const char* name, DiskCharge& charge) {
    fs::path path = into;
    for (std::size_t i = 0; i < count; ++i) {
        path /= parts[i];
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                return CannotWrite(name, "a part of its path is not a folder");
            continue;
        }
        if (std::string refusal = charge.RefuseEntry(0); !refusal.empty())
            return refusal;
        if (::mkdir(path.c_str(), 0777) != 0)
            return CannotWrite(name, std::strerror(errno));
        charge.Taking(::lstat(path.c_str(), &status) == 0 ? DiskUse(status) : 0);
        charge.Closed();
    }
    return {};
}

} // namespace

std::string CArchiveUnpacker::Refuse(std::string why) {
    m_refusal = std::move(why);
    return m_refusal;
}

std::string CArchiveUnpacker::HeaderFault(const Room& room) {
    if (!CSevenZipHeader::IsSevenZip(m_archive))
        return {};
    CSevenZipHeader header;
    switch (header.Read(m_archive, EntryLimit(room))) {
        case CSevenZipHeader::Outcome::Taken:
            return {};
        case CSevenZipHeader::Outcome::TooMany:
            return Refuse("its header declares " + std::string(header.IsCountAtLeast() ? "at least " : "") +
                          std::to_string(header.GetCount()) + " " + header.GetCounted() + ", " +
                          MoreEntriesThan(room, header.GetCount()));
        case CSevenZipHeader::Outcome::Refused:
            break;
    }
    return Refuse(header.GetRefusal());
}

std::string CArchiveUnpacker::Check(const Room& room, const std::function<bool()>& stop) {
    m_refusal.clear();
    m_declared = 0;
    if (std::string fault = HeaderFault(room); !fault.empty())
        return fault;
    Utf8Names names;
    const std::unique_ptr<Reader> opened = Reader::Of(m_archive);
    const Reader& reader = *opened;
    if (!reader.IsOpen())
        return Refuse(archive_format(reader.Get()) == 0 ? reader.KindNotTaken()
                                                        : "it cannot be read" + reader.Reason());
    bool over = false;
    bool complete = true;
    std::uint64_t total = 0;
    std::uint64_t entries = 0;
    std::uint64_t cost = 0;
    std::vector<std::string> parts;
    for (;;) {
        if (stop())
            return Refuse("it was not read to its end");
        archive_entry* entry = nullptr;
        const int read = archive_read_next_header(reader.Get(), &entry);
        if (read == ARCHIVE_EOF)
            break;
        // A warning is no less a fault: a name that cannot be read, a part ignored.
        if (read != ARCHIVE_OK) {
            if (read < ARCHIVE_WARN && entries == 0 && archive_format(reader.Get()) == 0)
                return Refuse(reader.KindNotTaken());
            return Refuse("it is damaged" + reader.Reason());
        }
        if (std::string fault = EntryFault(entry, parts); !fault.empty())
            return Refuse(std::move(fault));
        ++entries;
        total = Add(total, DeclaredSize(entry));
        cost = Add(cost, EntryCost(entry, room.blockBytes));
        // More entries than the disk or a study holds: no need to read the rest.
        if (entries > EntryLimit(room)) {
            over = true;
            complete = false;
            break;
        }
        if (total > room.ceilingBytes || total > room.freeBytes || cost > room.freeBytes) {
            over = true;
            // The rest of the headers would cost decompressing everything.
            if (reader.IsCompressedStream()) {
                complete = false;
                break;
            }
        }
        if (archive_read_data_skip(reader.Get()) != ARCHIVE_OK)
            return Refuse("it is damaged" + reader.Reason());
    }
    m_declared = total;
    if (entries == 0)
        return Refuse("it holds no entries");
    if (!over)
        return {};
    const std::string atLeast = complete ? "" : "at least ";
    const std::string declared = atLeast + std::to_string(total);
    if (total > room.ceilingBytes)
        return Refuse("its entries declare " + declared + " bytes, more than the " +
                      std::to_string(room.ceilingBytes) + " bytes any study of the suite holds");
    if (total > room.freeBytes)
        return Refuse("its entries declare " + declared + " bytes, more than the " +
                      std::to_string(room.freeBytes) + " bytes free where it is unpacked");
    if (entries > EntryLimit(room))
        return Refuse("it holds " + atLeast + std::to_string(entries) + " entries, " +
                      MoreEntriesThan(room, entries));
    return Refuse("its " + atLeast + std::to_string(entries) + " entries take at least " +
                  std::to_string(cost) + " bytes on the disk (each file and folder at least one " +
                  std::to_string(room.blockBytes) + "-byte block), more than the " +
                  std::to_string(room.freeBytes) + " bytes free where it is unpacked");
}

CArchiveUnpacker::Outcome CArchiveUnpacker::Unpack(const fs::path& into, const Room& room,
                                                   const std::function<bool()>& stop) {
    m_refusal.clear();
    m_written = 0;
    m_diskPeak = 0;
    const std::uint64_t budget = std::min(room.freeBytes, m_declared);
    // The archive may have changed since its Check: its header is read again first.
    if (!HeaderFault(room).empty())
        return Outcome::Refused;
    Utf8Names names;
    const std::unique_ptr<Reader> opened = Reader::Of(m_archive);
    const Reader& reader = *opened;
    if (!reader.IsOpen()) {
        Refuse("it cannot be read" + reader.Reason());
        return Outcome::Refused;
    }
    // Would the archive go on writing past what it declared or the budget?
    auto refuseWhenTooMuch = [&](const char* name, std::uint64_t entryEnd, std::uint64_t entryDeclared,
                                 std::uint64_t wouldWrite) {
        const std::string start = "its entries declare " + std::to_string(m_declared) +
                                  " bytes in all but it would write at least " + std::to_string(wouldWrite);
        if (entryEnd > entryDeclared)
            Refuse(start + ": " + Quoted(name) + " holds more than the " + std::to_string(entryDeclared) +
                   " bytes it declares");
        else if (wouldWrite > budget)
            Refuse(start + ", more than the " + std::to_string(budget) + " bytes it may write here");
        return !m_refusal.empty();
    };
    DiskCharge charge(room);
    auto refused = [&](std::string why) {
        m_diskPeak = charge.Peak();
        Refuse(std::move(why));
        return Outcome::Refused;
    };
    std::vector<std::string> parts;
    for (;;) {
        m_diskPeak = charge.Peak();
        if (stop())
            return Outcome::Stopped;
        archive_entry* entry = nullptr;
        const int read = archive_read_next_header(reader.Get(), &entry);
        if (read == ARCHIVE_EOF)
            break;
        if (read != ARCHIVE_OK)
            return refused("it is damaged" + reader.Reason());
        if (std::string fault = EntryFault(entry, parts); !fault.empty())
            return refused(std::move(fault));
        const char* name = archive_entry_pathname(entry);
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
        if (std::string fault =
                MakeFolders(into, parts, folder ? parts.size() : parts.size() - 1, name, charge);
            !fault.empty())
            return refused(std::move(fault));
        if (folder)
            continue;
        const std::uint64_t entryDeclared = DeclaredSize(entry);
        if (std::string fault = charge.RefuseEntry(entryDeclared); !fault.empty())
            return refused(std::move(fault));
        fs::path path = into;
        for (const std::string& part : parts)
            path /= part;
        File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.Get() < 0)
            return refused(CannotWrite(name, std::strerror(errno)));
        charge.Taking(DiskUse(file.Get()));
        std::uint64_t entryEnd = 0;
        for (;;) {
            m_diskPeak = charge.Peak();
            if (stop())
                return Outcome::Stopped;
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            const int got = archive_read_data_block(reader.Get(), &block, &size, &offset);
            if (got == ARCHIVE_EOF)
                break;
            // libarchive tells a bad checksum as a warning: the data is wrong all the same.
            if (got != ARCHIVE_OK || offset < 0)
                return refused("it is damaged" + reader.Reason());
            const std::uint64_t end = Add(static_cast<std::uint64_t>(offset), size);
            if (refuseWhenTooMuch(name, end, entryDeclared, Add(m_written, size)))
                return refused(m_refusal);
            if (std::string fault = charge.RefuseTaking(std::max(entryEnd, end)); !fault.empty())
                return refused(std::move(fault));
            if (!WriteAt(file.Get(), block, size, static_cast<std::uint64_t>(offset)))
                return refused(CannotWrite(name, std::strerror(errno)));
            m_written += size;
            entryEnd = std::max(entryEnd, end);
            // The disk's own count may be more than the length (its blocks): it is held to the budget too.
            const std::uint64_t taken = DiskUse(file.Get());
            charge.Taking(taken);
            if (std::string fault = charge.RefuseTaking(taken); !fault.empty())
                return refused(std::move(fault));
        }
        // A sparse entry may end in a hole.
        if (entryEnd < entryDeclared && ::ftruncate(file.Get(), static_cast<off_t>(entryDeclared)) != 0)
            return refused(CannotWrite(name, std::strerror(errno)));
        if (archive_entry_mtime_is_set(entry)) {
            const timespec times[2] = {{0, UTIME_OMIT},
                                       {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::futimens(file.Get(), times);
        }
        charge.Taking(DiskUse(file.Get()));
        charge.Closed();
        if (!file.Close())
            return refused(CannotWrite(name, std::strerror(errno)));
    }
    m_diskPeak = charge.Peak();
    return Outcome::Unpacked;
}

} // namespace QEL::Util
