#include "platform/win32/CPartialFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QEL::Win32 {

namespace {

constexpr std::string_view kInfix = ".partial-";
constexpr std::size_t kLetterCount = 6;

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The target's name inside a partial name, or empty when it has not that shape.
std::string_view TargetOf(std::string_view name) {
    const std::size_t tail = kInfix.size() + kLetterCount;
    if (name.size() < 1 + 1 + tail || name.front() != '.')
        return {};
    const std::string_view letters = name.substr(name.size() - kLetterCount);
    for (const char c : letters) {
        if (!IsLetter(c))
            return {};
    }
    if (name.substr(name.size() - tail, kInfix.size()) != kInfix)
        return {};
    return name.substr(1, name.size() - 1 - tail);
}

std::string FreshName(std::string_view target) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Not a seeded generator: a forked child would draw the same names as its parent.
    std::random_device random;
    std::string fresh = ".";
    fresh += target;
    fresh += kInfix;
    for (std::size_t i = 0; i < kLetterCount; ++i)
        fresh += kLetters[random() % (sizeof kLetters - 1)];
    return fresh;
}

int LockOrWait(int descriptor, int how) {
    int result = 0;
    do {
        result = ::flock(descriptor, how);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The entry opened without following a link, kept only as a plain file of one name.
int OpenPlain(int folder, const std::string& name) {
    const int descriptor = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    struct stat st {};
    if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

bool CPartialFile::IsPartialName(std::string_view name) {
    return !TargetOf(name).empty();
}

bool CPartialFile::IsPartialOf(std::string_view name, std::string_view target) {
    return !target.empty() && TargetOf(name) == target;
}

int CPartialFile::Create(int folder, std::string_view target, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string fresh = FreshName(target);
        const int descriptor =
            ::openat(folder, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A sweep that met the file between its creation and this lock may
        // have taken it for an abandoned one: then it has no name any more.
        // On a file system without locks sweeps cannot take one either, so
        // they leave the file alone.
        LockOrWait(descriptor, LOCK_EX);
        struct stat st {};
        if (::fstat(descriptor, &st) != 0) {
            const int error = errno;
            ::close(descriptor);
            errno = error;
            return -1;
        }
        if (st.st_nlink == 0) {
            ::close(descriptor);
            continue;
        }
        name = std::move(fresh);
        return descriptor;
    }
    errno = EEXIST;
    return -1;
}

CPartialFile::State CPartialFile::StateOf(int folder, const std::string& name) {
    if (!IsPartialName(name))
        return State::NotPartial;
    const int descriptor = OpenPlain(folder, name);
    if (descriptor < 0)
        return State::NotPartial;
    const bool free = LockOrWait(descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close(descriptor);
    return free ? State::Abandoned : State::BeingWritten;
}

bool CPartialFile::RemoveIfAbandoned(int folder, const std::string& name) {
    if (!IsPartialName(name))
        return false;
    const int descriptor = OpenPlain(folder, name);
    if (descriptor < 0)
        return false;
    bool removed = false;
    if (LockOrWait(descriptor, LOCK_EX | LOCK_NB) == 0) {
        // Only the file locked here: the name may have been given to another meanwhile.
        struct stat held {};
        struct stat named {};
        if (::fstat(descriptor, &held) == 0 &&
            ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            removed = ::unlinkat(folder, name.c_str(), 0) == 0;
    }
    ::close(descriptor);
    return removed;
}

int CPartialFile::RemoveAbandoned(int folder, std::string_view target) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return 0;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (target.empty() ? IsPartialName(name) : IsPartialOf(name, target))
            names.emplace_back(name);
    }
    ::closedir(entries);
    int removed = 0;
    for (const std::string& name : names) {
        if (RemoveIfAbandoned(folder, name))
            ++removed;
    }
    return removed;
}

} // namespace QEL::Win32
