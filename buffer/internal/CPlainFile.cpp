/*
 * Holds one descriptor and turns the store's open flags into POSIX ones, accepting regular files
 * only. Reads and writes carry their own position, so their order does not matter, and they repeat
 * until the whole range is done. A failing call leaves its cause in m_lastError, which
 * ReportFailure passes on; Recovered or Close later settles what was reported. While the
 * small-disk accounting is on, WriteAt and Truncate keep it informed of growth and shrinkage.
 */
#include "buffer/internal/CPlainFile.h"

#include "buffer/CFileErrorReporter.h"
#include "buffer/internal/SmallDiskRoom.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Buffer::internal {

CPlainFile::~CPlainFile() {
    Close();
}

int CPlainFile::Open(const std::filesystem::path& path, unsigned int openFlags) {
    // Comes before the path changes, so that an earlier failure is settled under its own path. A
    // failed open therefore leaves the object closed.
    Close();
    m_path = path;
    // O_NOFOLLOW covers the last part of the path only; a folder on the way may still be a link.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    // The low two bits choose the access; the share flags lie above them and drop out.
    switch (openFlags & 0x3) {
        case kModeWrite:
            flags |= O_WRONLY;
            break;
        case kModeReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
            break;
    }
    // kCreateNew and kModeNoTruncate count only together with kModeCreate. Without either of them,
    // an existing file is emptied.
    if ((openFlags & kModeCreate) != 0) {
        flags |= O_CREAT;
        if ((openFlags & kCreateNew) != 0)
            flags |= O_EXCL;
        else if ((openFlags & kModeNoTruncate) == 0)
            flags |= O_TRUNC;
    }
    // Non-blocking only for the open itself: a FIFO in the folder must not hang us.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0644);
    if (fd < 0) {
        m_lastError = errno;
        return 0;
    }
    struct stat st {};
    // Asks the descriptor, not the path, so the file checked is the one that was opened.
    if (::fstat(fd, &st) != 0) {
        m_lastError = errno;
        ::close(fd);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        m_lastError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return 0;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_lastError = 0;
    return 1;
}

void CPlainFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    Recovered();
}

// Call this before another operation overwrites m_lastError and before Close.
void CPlainFile::ReportFailure(const char* operation) {
    m_reportedFailure = true;
    CFileErrorReporter::Report(m_path, operation, m_lastError);
}

void CPlainFile::Recovered() {
    if (m_reportedFailure) {
        m_reportedFailure = false;
        CFileErrorReporter::Settle(m_path);
    }
}

std::int64_t CPlainFile::Length() {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        m_lastError = m_fd < 0 ? EBADF : errno;
        return -1;
    }
    return st.st_size;
}

int CPlainFile::ReadAt(std::int64_t pos, void* dst, int n) {
    auto* out = static_cast<unsigned char*>(dst);
    int done = 0;
    while (done < n) {
        ssize_t got = ::pread(m_fd, out + done, static_cast<size_t>(n - done), pos + done);
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 is the end of the file, marked by error 0 to tell it from a read error.
        // The buffer may be partly filled by then.
        if (got <= 0) {
            m_lastError = got < 0 ? errno : 0;
            return 0;
        }
        done += static_cast<int>(got);
    }
    return 1;
}

int CPlainFile::WriteAt(std::int64_t pos, const void* src, int n) {
    if (SmallDiskIsOn()) {
        const std::int64_t length = Length();
        // Only growth is asked for: 100 bytes at 950 in a file of 1000 take 50, and a write inside
        // the file takes 0.
        if (length < 0 || !SmallDiskTake(std::max<std::int64_t>(0, pos + n - length))) {
            m_lastError = length < 0 ? m_lastError : ENOSPC;
            return 0;
        }
    }
    const auto* in = static_cast<const unsigned char*>(src);
    int done = 0;
    while (done < n) {
        ssize_t put = ::pwrite(m_fd, in + done, static_cast<size_t>(n - done), pos + done);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that moves nothing counts as a full disk; trying again could loop forever.
        if (put <= 0) {
            m_lastError = put < 0 ? errno : ENOSPC;
            return 0;
        }
        done += static_cast<int>(put);
    }
    return 1;
}

int CPlainFile::Truncate(std::int64_t length) {
    // The old size has to be read before the cut. -1 stands for accounting off or size unknown,
    // and nothing is given back then.
    const std::int64_t before = SmallDiskIsOn() ? Length() : -1;
    if (m_fd < 0 || ::ftruncate(m_fd, length) != 0) {
        m_lastError = m_fd < 0 ? EBADF : errno;
        return 0;
    }
    if (before > length)
        SmallDiskGiveBack(before - length);
    return 1;
}

int CPlainFile::Sync() {
    if (m_fd < 0 || ::fdatasync(m_fd) != 0) {
        m_lastError = m_fd < 0 ? EBADF : errno;
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Buffer::internal
