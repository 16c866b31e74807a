#include "foundation/utility/CNoFollowFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::Util {

namespace fs = std::filesystem;

namespace {

std::string Reason(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// The process's umask, read without changing it (umask(2) would, for every thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

bool WriteAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(descriptor, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Moves `from` to `to` unless something is there: 0, or the errno.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

int CNoFollowFile::OpenPlain(const fs::path& path, int flags, mode_t mode, std::string& why) {
    // Not blocking on the open itself: a FIFO in the file's place must not hang the writer.
    const int descriptor =
        ::open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ELOOP)
            why = path.string() + " is a symbolic link, which is not followed";
        else if (error == ENXIO)
            why = path.string() + " is not a plain file";
        else
            why = Reason(path, error);
        errno = error;
        return -1;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(descriptor, &st) != 0) {
        error = errno;
        why = Reason(path, error);
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        why = path.string() + " is not a plain file";
    } else if (st.st_nlink != 1) {
        error = EMLINK;
        why = path.string() + " has more than one name (a hard link)";
    } else if ((flags & O_TRUNC) != 0 && ::ftruncate(descriptor, 0) != 0) {
        error = errno;
        why = Reason(path, error);
    }
    if (error != 0) {
        ::close(descriptor);
        errno = error;
        return -1;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

bool CNoFollowFile::Save(const fs::path& path, std::string_view bytes, Existing existing, std::string& why) {
    CNoFollowFile file;
    return file.Begin(path, why) && file.Write(bytes, why) && file.Commit(existing, why);
}

bool CNoFollowFile::Copy(const fs::path& from, const fs::path& to, Existing existing, std::string& why) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        why = Reason(from, errno);
        return false;
    }
    CNoFollowFile file;
    bool ok = file.Begin(to, why);
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = Reason(from, errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = file.Write(std::string_view(buffer, static_cast<std::size_t>(n)), why);
        }
    }
    ::close(source);
    return ok && file.Commit(existing, why);
}

fs::path CNoFollowFile::DescriptorPath(int descriptor) {
    return fs::path("/proc/self/fd") / std::to_string(descriptor);
}

CNoFollowFile::~CNoFollowFile() {
    Discard();
}

bool CNoFollowFile::Begin(const fs::path& target, std::string& why) {
    Discard();
    if (target.filename().empty()) {
        why = target.string() + ": no file name";
        return false;
    }
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkostemp creates exclusively: a link planted under the fresh name fails it.
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        why = Reason(target.parent_path().empty() ? fs::path(".") : target.parent_path(), errno);
        return false;
    }
    // mkostemp makes the file private; the output is an ordinary file.
    ::fchmod(descriptor, 0666 & ~CurrentUmask());
    m_descriptor = descriptor;
    m_temporary = pattern;
    m_target = target;
    return true;
}

bool CNoFollowFile::Write(std::string_view bytes, std::string& why) {
    if (m_descriptor < 0) {
        why = m_target.string() + ": not open for writing";
        return false;
    }
    if (!WriteAll(m_descriptor, bytes.data(), bytes.size())) {
        why = Reason(m_target, errno);
        return false;
    }
    return true;
}

bool CNoFollowFile::Commit(Existing existing, std::string& why) {
    if (m_descriptor < 0) {
        why = m_target.string() + ": not open for writing";
        return false;
    }
    int error = ::fsync(m_descriptor) == 0 ? 0 : errno;
    if (::close(m_descriptor) != 0 && error == 0)
        error = errno;
    m_descriptor = -1;
    if (error == 0) {
        if (existing == Existing::Replace)
            error = ::rename(m_temporary.c_str(), m_target.c_str()) == 0 ? 0 : errno;
        else
            error = RenameNoReplace(m_temporary, m_target);
    }
    if (error != 0) {
        why = error == EEXIST ? m_target.string() + " exists already" : Reason(m_target, error);
        Discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void CNoFollowFile::Discard() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

} // namespace QEL::Util
