/*
 * Builds the rows of removable disks and tests whether a disk can be written. ListRemovableDisks
 * takes the mount table line by line: the source must be a device, the device must be marked
 * removable, and its space must be readable; a line that fails a step is left out and the next one
 * is tried. The helpers read the kernel's device tree and the label links through the paths in
 * DiskSources. TestWritable works on its own, from a root alone.
 */
#include "studydesk/RemovableDisks.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::VY7::StudyDesk {

// Blanks separate the table's fields, so a blank inside a path is written as an octal escape. In
// "/media/MY\040CARD" the digits "040" give 32, a space; i moves on by 3 and the loop adds 1,
// which passes all four characters.
std::string DecodeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            // Checked before stoi, which would throw on text that is not a number. A backslash
            // without three octal digits after it is copied unchanged.
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// The same idea with hexadecimal escapes: in "MY\x20CARD" the two digits after "\x" give 32, a
// space. Bytes are decoded one at a time, so a character escaped as several bytes comes out whole.
std::string DecodeLabel(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const std::string digits = name.substr(i + 2, 2);
            if (digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

namespace {

// True only for a number other than 0; a file that is missing or holds no number counts as not
// removable.
bool ReadFlag(const fs::path& file) {
    std::ifstream in(file);
    int value = 0;
    return static_cast<bool>(in >> value) && value != 0;
}

// Whether the block device (whole disk or partition) is removable.
bool IsRemovable(const DiskSources& sources, const std::string& device) {
    // A whole disk such as "sdb" has its own flag directly below sysBlock.
    std::error_code error;
    if (fs::exists(sources.sysBlock / device / "removable", error)) {
        return ReadFlag(sources.sysBlock / device / "removable");
    }
    // A partition has no entry of its own at the top: "sdb1" lies inside "sdb", so the disk that
    // contains it is looked up and its flag decides.
    for (const fs::directory_entry& disk : fs::directory_iterator(sources.sysBlock, error)) {
        std::error_code inner;
        if (fs::exists(disk.path() / device, inner)) {
            return ReadFlag(disk.path() / "removable");
        }
    }
    return false;
}

std::string LabelOf(const DiskSources& sources, const std::string& device) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(sources.byLabel, error)) {
        std::error_code inner;
        const fs::path target = fs::read_symlink(entry.path(), inner);
        // The links hold relative targets such as "../../sdb1", so only the last name is compared.
        // A device without a label gives an empty string.
        if (!inner && target.filename() == device) {
            return DecodeLabel(entry.path().filename().string());
        }
    }
    return {};
}

// The shift divides by 1048576 and drops the rest, so 1.9 MB reads as 1.
std::string Megabytes(std::uint64_t bytes) {
    return std::to_string(static_cast<std::int32_t>(bytes >> 20));
}

} // namespace

std::vector<RemovableDisk> ListRemovableDisks(const DiskSources& sources) {
    std::vector<RemovableDisk> disks;
    std::ifstream table(sources.mounts);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string source;
        std::string mountPoint;
        // rfind with position 0 looks only at the start of the text, which makes it a prefix test.
        // Sources such as "proc" or "tmpfs" fall out here.
        if (!(fields >> source >> mountPoint) || source.rfind("/dev/", 0) != 0) {
            continue;
        }
        const std::string device = fs::path(source).filename().string();
        if (!IsRemovable(sources, device)) {
            continue;
        }
        // Decoded before use, since statvfs needs the real path and not its escaped form.
        const fs::path root = DecodeMountField(mountPoint);
        struct statvfs space {};
        if (::statvfs(root.c_str(), &space) != 0) {
            continue;
        }
        // Block counts are in units of f_frsize. The cast comes before the multiplication so that
        // it is done in 64 bits. f_bavail leaves out blocks reserved for the superuser, which
        // therefore count as used.
        const std::uint64_t total = static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize;
        const std::uint64_t available = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        RemovableDisk disk;
        disk.root = root;
        disk.name = LabelOf(sources, device) + " (" + root.string() + ")";
        disk.totalMB = Megabytes(total);
        disk.freeMB = Megabytes(available);
        // Taken from the two rounded figures and not from the bytes, so that the row adds up: a
        // total of 7580 and 1200 free give 6380 used.
        disk.usedMB = std::to_string(std::stoll(disk.totalMB) - std::stoll(disk.freeMB));
        disks.push_back(std::move(disk));
    }
    return disks;
}

int TestWritable(const fs::path& root) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    // The process number, the counter and the random number keep names apart between processes,
    // between calls and from files left by an earlier run.
    const std::string name = ".studydesk-write-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(random()) + ".tmp";
    const fs::path file = root / name;
    // O_EXCL makes the call fail when the name already exists, so the unlink below removes a file
    // made here and not one of the user's.
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A failure must not return 0, which means writable, so EIO stands in if errno is not set.
        return errno != 0 ? errno : EIO;
    }
    ::close(fd);
    // A root where the file can be created but not deleted counts as failed too.
    if (::unlink(file.c_str()) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

} // namespace QEL::VY7::StudyDesk
