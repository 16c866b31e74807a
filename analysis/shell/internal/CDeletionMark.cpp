#include "analysis/shell/internal/CDeletionMark.h"

#include "platform/win32/FileKind.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Analysis::internal {

namespace fs = std::filesystem;

namespace {

// Never through a link, never waiting on a FIFO.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

} // namespace

CDeletionMark::~CDeletionMark() {
    Close();
}

void CDeletionMark::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

CDeletionMark::State CDeletionMark::Take(const fs::path& folder) {
    Close();
    const fs::path file = folder / kFileName;
    const int fd = ::open(file.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0)
        return errno == ENOENT ? State::None : State::Unknown;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(fd);
        return State::Unknown;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? State::Held : State::Unknown;
    }
    m_fd = fd;
    m_file = file;
    m_owner = status.st_uid;
    return State::Left;
}

bool CDeletionMark::Make(const fs::path& folder, bool& busy, std::string& why) {
    busy = false;
    const fs::path file = folder / kFileName;
    switch (Take(folder)) {
        case State::Held:
            busy = true;
            why = "another program is deleting it (" + file.string() + " is held)";
            return false;
        case State::Left:
        case State::Unknown:
            // What a stopped deletion left, or a link or FIFO in the mark's
            // place, goes with the folder anyway.
            if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
                why = file.string() + " cannot be replaced (" + std::strerror(errno) + ")";
                Close();
                return false;
            }
            Close();
            break;
        case State::None:
            break;
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644);
    if (fd < 0) {
        busy = errno == EEXIST;
        why = busy ? "another program began deleting it at the same moment"
                   : file.string() + " cannot be made (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat status {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &status) != 0) {
        busy = errno == EWOULDBLOCK;
        why = file.string() + " cannot be held (" + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_file = file;
    m_owner = status.st_uid;
    return true;
}

bool CDeletionMark::IsOwnedByThisUser() const {
    return m_fd >= 0 && m_owner == QEL::Win32::FileUser();
}

void CDeletionMark::Remove() {
    if (m_fd < 0)
        return;
    struct stat held {};
    struct stat named {};
    if (::fstat(m_fd, &held) == 0 && ::lstat(m_file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        ::unlink(m_file.c_str());
    Close();
}

} // namespace QEL::VY7::Analysis::internal
