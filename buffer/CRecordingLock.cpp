#include "buffer/CRecordingLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Buffer {

namespace {

int LockFile(int fd, int operation) {
    int result = 0;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

CRecordingLock::~CRecordingLock() {
    Release();
}

bool CRecordingLock::Acquire(const std::filesystem::path& recordFolder) {
    m_busy = false;
    if (recordFolder.empty())
        return false;
    const std::filesystem::path file = recordFolder / m_fileName;
    if (m_fd >= 0 && file == m_file)
        return true;
    Release();
    // A holder unlinks the file as it releases it: a lock taken on a file
    // opened just before that guards nothing, so it is taken again on the
    // file the path names now.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Readable by all: every program of the machine asks it.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return false;
        if (LockFile(fd, LOCK_EX) != 0) {
            m_busy = errno == EWOULDBLOCK;
            ::close(fd);
            return false;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_file = file;
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void CRecordingLock::Release() {
    if (m_fd < 0)
        return;
    // Removed while still held: whoever opens it afterwards finds no file, or
    // one that nobody locks any more.
    ::unlink(m_file.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_file.clear();
}

CRecordingLock::FileState CRecordingLock::StateOf(const std::filesystem::path& recordFolder) {
    if (recordFolder.empty())
        return FileState::Missing;
    const int fd = ::open((recordFolder / kFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return FileState::Missing;
    const bool held = LockFile(fd, LOCK_SH) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held ? FileState::Held : FileState::Left;
}

bool CRecordingLock::IsBeingRecorded(const std::filesystem::path& recordFolder) {
    return StateOf(recordFolder) == FileState::Held;
}

bool CRecordingLock::WasInterrupted(const std::filesystem::path& recordFolder) {
    return StateOf(recordFolder) == FileState::Left;
}

} // namespace QEL::VY7::Buffer
