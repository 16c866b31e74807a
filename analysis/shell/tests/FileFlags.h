#pragma once
// The immutable and append-only flags (chattr +i, +a) for the tests of a
// folder that cannot be removed. Setting them takes the administrator
// (CAP_LINUX_IMMUTABLE) and a file system that keeps them; a test that cannot
// set them skips. While a FileFlagsCleared lives, every flag set below its
// folder is cleared again when it goes, so that the folder can be removed.

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace FileFlags {

// Sets or clears `flags` (FS_IMMUTABLE_FL, FS_APPEND_FL) of a file or folder; false when it cannot.
inline bool Set(const std::filesystem::path& path, int flags, bool on = true) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int current = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
    if (done) {
        current = on ? current | flags : current & ~flags;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
    }
    ::close(fd);
    return done;
}

class Cleared {
public:
    explicit Cleared(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    ~Cleared() {
        std::error_code error;
        Set(m_folder, FS_IMMUTABLE_FL | FS_APPEND_FL, false);
        for (std::filesystem::recursive_directory_iterator it(m_folder, error), end; !error && it != end;
             it.increment(error))
            if (!it->is_symlink(error))
                Set(it->path(), FS_IMMUTABLE_FL | FS_APPEND_FL, false);
    }
    Cleared(const Cleared&) = delete;
    Cleared& operator=(const Cleared&) = delete;

private:
    std::filesystem::path m_folder;
};

} // namespace FileFlags
