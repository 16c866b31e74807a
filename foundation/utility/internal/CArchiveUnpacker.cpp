#include "foundation/utility/internal/CArchiveUnpacker.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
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

class Reader {
public:
    explicit Reader(const fs::path& file) : m_archive(archive_read_new()) {
        archive_read_support_format_7zip(m_archive);
        archive_read_support_format_zip(m_archive);
        archive_read_support_format_tar(m_archive);
        archive_read_support_filter_gzip(m_archive);
        archive_read_support_filter_bzip2(m_archive);
        archive_read_support_filter_xz(m_archive);
        archive_read_support_filter_lzma(m_archive);
        m_open = archive_read_open_filename(m_archive, file.c_str(), kReadBlockBytes) == ARCHIVE_OK;
    }
    ~Reader() { archive_read_free(m_archive); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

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

// What the file takes on the disk: its allocated blocks, or its length when that is more.
std::uint64_t DiskUse(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return 0;
    return std::max(static_cast<std::uint64_t>(status.st_blocks) * 512,
                    static_cast<std::uint64_t>(status.st_size));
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

} // namespace

std::string CArchiveUnpacker::Refuse(std::string why) {
    m_refusal = std::move(why);
    return m_refusal;
}

std::string CArchiveUnpacker::Check(const Room& room, const std::function<bool()>& stop) {
    m_refusal.clear();
    m_declared = 0;
    Utf8Names names;
    Reader reader(m_archive);
    if (!reader.IsOpen())
        return Refuse(archive_format(reader.Get()) == 0 ? reader.KindNotTaken()
                                                        : "it cannot be read" + reader.Reason());
    bool any = false;
    bool over = false;
    bool complete = true;
    std::uint64_t total = 0;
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
            if (read < ARCHIVE_WARN && !any && archive_format(reader.Get()) == 0)
                return Refuse(reader.KindNotTaken());
            return Refuse("it is damaged" + reader.Reason());
        }
        if (std::string fault = EntryFault(entry, parts); !fault.empty())
            return Refuse(std::move(fault));
        any = true;
        total = Add(total, DeclaredSize(entry));
        if (total > room.ceilingBytes || total > room.freeBytes) {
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
    if (!any)
        return Refuse("it holds no entries");
    if (!over)
        return {};
    const std::string declared = (complete ? "" : "at least ") + std::to_string(total);
    if (total > room.ceilingBytes)
        return Refuse("its entries declare " + declared + " bytes, more than the " +
                      std::to_string(room.ceilingBytes) + " bytes any study of the suite holds");
    return Refuse("its entries declare " + declared + " bytes, more than the " +
                  std::to_string(room.freeBytes) + " bytes free where it is unpacked");
}

CArchiveUnpacker::Outcome CArchiveUnpacker::Unpack(const fs::path& into, std::uint64_t budget,
                                                   const std::function<bool()>& stop) {
    m_refusal.clear();
    m_written = 0;
    m_diskPeak = 0;
    budget = std::min(budget, m_declared);
    Utf8Names names;
    Reader reader(m_archive);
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
    std::uint64_t diskOfClosed = 0;
    std::vector<std::string> parts;
    for (;;) {
        if (stop())
            return Outcome::Stopped;
        archive_entry* entry = nullptr;
        const int read = archive_read_next_header(reader.Get(), &entry);
        if (read == ARCHIVE_EOF)
            break;
        if (read != ARCHIVE_OK) {
            Refuse("it is damaged" + reader.Reason());
            return Outcome::Refused;
        }
        if (std::string fault = EntryFault(entry, parts); !fault.empty()) {
            Refuse(std::move(fault));
            return Outcome::Refused;
        }
        const char* name = archive_entry_pathname(entry);
        fs::path path = into;
        for (const std::string& part : parts)
            path /= part;
        std::error_code error;
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            if (!fs::create_directories(path, error) && !fs::is_directory(fs::symlink_status(path))) {
                Refuse(CannotWrite(name, error ? error.message() : "not a folder"));
                return Outcome::Refused;
            }
            continue;
        }
        if (!fs::create_directories(path.parent_path(), error) && error) {
            Refuse(CannotWrite(name, error.message()));
            return Outcome::Refused;
        }
        File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.Get() < 0) {
            Refuse(CannotWrite(name, std::strerror(errno)));
            return Outcome::Refused;
        }
        const std::uint64_t entryDeclared = DeclaredSize(entry);
        std::uint64_t entryEnd = 0;
        for (;;) {
            if (stop())
                return Outcome::Stopped;
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            const int got = archive_read_data_block(reader.Get(), &block, &size, &offset);
            if (got == ARCHIVE_EOF)
                break;
            // libarchive tells a bad checksum as a warning: the data is wrong all the same.
            if (got != ARCHIVE_OK || offset < 0) {
                Refuse("it is damaged" + reader.Reason());
                return Outcome::Refused;
            }
            const std::uint64_t end = Add(static_cast<std::uint64_t>(offset), size);
            if (refuseWhenTooMuch(name, end, entryDeclared, Add(m_written, size)))
                return Outcome::Refused;
            if (!WriteAt(file.Get(), block, size, static_cast<std::uint64_t>(offset))) {
                Refuse(CannotWrite(name, std::strerror(errno)));
                return Outcome::Refused;
            }
            m_written += size;
            entryEnd = std::max(entryEnd, end);
            m_diskPeak = std::max(m_diskPeak, diskOfClosed + DiskUse(file.Get()));
        }
        // A sparse entry may end in a hole.
        if (entryEnd < entryDeclared && ::ftruncate(file.Get(), static_cast<off_t>(entryDeclared)) != 0) {
            Refuse(CannotWrite(name, std::strerror(errno)));
            return Outcome::Refused;
        }
        if (archive_entry_mtime_is_set(entry)) {
            const timespec times[2] = {{0, UTIME_OMIT},
                                       {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::futimens(file.Get(), times);
        }
        diskOfClosed += DiskUse(file.Get());
        m_diskPeak = std::max(m_diskPeak, diskOfClosed);
        if (!file.Close()) {
            Refuse(CannotWrite(name, std::strerror(errno)));
            return Outcome::Refused;
        }
    }
    return Outcome::Unpacked;
}

} // namespace QEL::Util
