#include "buffer/internal/CPlainFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Buffer::internal {

CPlainFile::~CPlainFile() {
    Close();
}

int CPlainFile::Open(const std::filesystem::path& path, unsigned int openFlags) {
    Close();
    mPath = path;
    int flags = O_CLOEXEC;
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
    if ((openFlags & kModeCreate) != 0) {
        flags |= O_CREAT;
        if ((openFlags & kModeNoTruncate) == 0)
            flags |= O_TRUNC;
    }
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        mLastError = errno;
        return 0;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        mLastError = errno != 0 ? errno : EISDIR;
        ::close(fd);
        return 0;
    }
    mFd = fd;
    mLastError = 0;
    return 1;
}

void CPlainFile::Close() {
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
}

std::int64_t CPlainFile::Length() {
    struct stat st {};
    if (mFd < 0 || ::fstat(mFd, &st) != 0) {
        mLastError = mFd < 0 ? EBADF : errno;
        return -1;
    }
    return st.st_size;
}

int CPlainFile::ReadAt(std::int64_t pos, void* dst, int n) {
    auto* out = static_cast<unsigned char*>(dst);
    int done = 0;
    while (done < n) {
        ssize_t got = ::pread(mFd, out + done, static_cast<size_t>(n - done), pos + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            mLastError = got < 0 ? errno : 0;
            return 0;
        }
        done += static_cast<int>(got);
    }
    return 1;
}

int CPlainFile::WriteAt(std::int64_t pos, const void* src, int n) {
    const auto* in = static_cast<const unsigned char*>(src);
    int done = 0;
    while (done < n) {
        ssize_t put = ::pwrite(mFd, in + done, static_cast<size_t>(n - done), pos + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            mLastError = put < 0 ? errno : ENOSPC;
            return 0;
        }
        done += static_cast<int>(put);
    }
    return 1;
}

int CPlainFile::Truncate(std::int64_t length) {
    if (mFd < 0 || ::ftruncate(mFd, length) != 0) {
        mLastError = mFd < 0 ? EBADF : errno;
        return 0;
    }
    return 1;
}

int CPlainFile::Sync() {
    if (mFd < 0 || ::fdatasync(mFd) != 0) {
        mLastError = mFd < 0 ? EBADF : errno;
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Buffer::internal
