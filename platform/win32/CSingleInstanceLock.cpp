#include "platform/win32/CSingleInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::Win32 {

namespace {

std::string SafeFileName(const std::string& name) {
    std::string safe = name;
    for (char& c : safe) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '-' || c == '_';
        if (!allowed)
            c = '_';
    }
    if (safe.empty() || safe == "." || safe == "..")
        safe = "_" + safe;
    return safe;
}

// A folder we own, not a link, not open to others.
bool IsPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

} // namespace

CSingleInstanceLock::CSingleInstanceLock(const std::string& name) {
    const auto folder = RuntimeFolder();
    if (!folder.empty())
        m_lockFile = folder / (SafeFileName(name) + ".lock");
}

CSingleInstanceLock::~CSingleInstanceLock() {
    Release();
}

bool CSingleInstanceLock::Acquire() {
    if (m_fd >= 0)
        return true;
    if (m_lockFile.empty())
        return false;
    const int fd = ::open(m_lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CSingleInstanceLock::Release() {
    if (m_fd < 0)
        return;
    // The file stays: unlinking it would let a newcomer lock a fresh file
    // while a waiting process still locks the old one.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

std::filesystem::path CSingleInstanceLock::RuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        if (IsPrivateFolder(runtime))
            return runtime;
    }
    const std::filesystem::path folder = std::filesystem::path("/tmp") / std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else may have made it first; then it is not ours to use.
    return IsPrivateFolder(folder) ? folder : std::filesystem::path();
}

} // namespace QEL::Win32
