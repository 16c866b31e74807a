/*
 * Walks a path one component at a time with openat, holding a descriptor to the folder reached,
 * and decides at each symbolic link whether to follow it. Open does this walk; OpenOwnFolder takes
 * a single further step and accepts no link. Remove and Empty work below the open descriptor
 * through RemoveAt and EmptyAt, which call each other to go down a tree. Failures leave a text in
 * `why` and the matching errno, so errno is saved before calls that could change it.
 */
#include "platform/win32/CNoFollowFolder.h"

#include "platform/win32/FileKind.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace QEL::Win32 {

namespace fs = std::filesystem;

namespace {

// As the kernel, which gives up after 40 links in one path.
constexpr int kMostLinks = 40;
// Times one folder made now may vanish again before its path is given up.
constexpr int kMostMakes = 8;

std::string Reason(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// Sets errno last, after the string work, and returns false so a caller can fail in one statement.
bool Fail(std::string& why, std::string text, int error) {
    why = std::move(text);
    errno = error;
    return false;
}

// The system's error of the call just made, about `path`.
bool FailNow(std::string& why, const fs::path& path) {
    const int error = errno;
    return Fail(why, Reason(path, error), error);
}

// Whether a link of `linkOwner` in the folder `holder` can only have been
// put there by root, this user or the folder's owner whom this user trusts.
bool MayFollow(const struct stat& holder, uid_t linkOwner) {
    // In a 0755 folder of this user any link is followed, whoever owns it. In a root-owned /tmp
    // with mode 1777, user 1000 follows links of 1000 and of root but not of 1001. A 0775 folder
    // without the sticky bit always gives false, even for the user's own link, as a group member
    // could have replaced it.
    const uid_t me = FileUser();
    const bool trustedOwner = holder.st_uid == 0 || holder.st_uid == me;
    if ((holder.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return trustedOwner;
    // In a sticky folder no one but a link's owner and the folder's owner may
    // rename or replace the link.
    if ((holder.st_mode & S_ISVTX) != 0)
        return trustedOwner && (linkOwner == me || linkOwner == holder.st_uid);
    return false;
}

// readlinkat cuts a long target without saying so, so a completely filled buffer counts as cut. A
// target of exactly 256 bytes is therefore read again with 512.
bool ReadLink(int folder, const std::string& name, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The shown path one step further: `name` below `shown`, or its parent for "..".
fs::path Step(const fs::path& shown, const std::string& name) {
    // Serves messages only; the walk itself opens ".." through the descriptor. "a/b" and ".." show
    // "a", while an empty path or one ending in ".." gets another ".." added.
    if (name == ".." && shown.has_filename() && shown.filename() != "..")
        return shown.parent_path();
    return shown / name;
}

bool RemoveAt(int folder, const fs::path& shown, const std::string& name, CNoFollowFolder::Names names,
              std::string& why);

// Removes what the folder `name` of `folder` holds; `shown` names that folder.
bool EmptyAt(int folder, const std::string& name, const fs::path& shown, CNoFollowFolder::Names names,
             std::string& why) {
    // Listing needs a descriptor opened for reading; an O_PATH one cannot be read.
    const int readable = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (readable < 0) {
        const int error = errno;
        // The error of the open does not reliably tell a link from a plain file, so the entry
        // itself is looked at.
        struct stat entry {};
        if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode))
            return Fail(why, shown.string() + " is a symbolic link, which is not followed", ELOOP);
        return Fail(why, error == ENOTDIR ? shown.string() + " is not a folder" : Reason(shown, error),
                    error);
    }
    // On success the listing owns the descriptor and closedir closes it; only on failure must it
    // be closed here.
    DIR* listing = ::fdopendir(readable);
    if (listing == nullptr) {
        const int error = errno;
        ::close(readable);
        return Fail(why, Reason(shown, error), error);
    }
    // Names are gathered before anything is removed, because deleting entries while readdir runs
    // may disturb the listing.
    std::vector<std::string> entries;
    // readdir returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        // A dot name kept here leaves its folder non-empty, so RemoveAt cannot remove that folder
        // and reports it.
        if (names == CNoFollowFolder::Names::KeepDotNames && entryName.front() == '.')
            continue;
        entries.push_back(entryName);
    }
    bool ok = errno == 0 || FailNow(why, shown);
    // Removal goes through the listed folder's own descriptor, so it stays in that folder even if
    // its name is given to something else meanwhile.
    for (std::size_t i = 0; ok && i < entries.size(); ++i)
        ok = RemoveAt(::dirfd(listing), shown, entries[i], names, why);
    const int error = errno;
    ::closedir(listing);
    errno = error;
    return ok;
}

// Unlinking first leaves no time to swap a folder for a link: a folder is
// told by EISDIR, and its own folders are opened without following a link.
bool RemoveAt(int folder, const fs::path& shown, const std::string& name, CNoFollowFolder::Names names,
              std::string& why) {
    const fs::path at = shown / name;
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR)
        return FailNow(why, at);
    if (!EmptyAt(folder, name, at, names, why))
        return false;
    // Fails if someone put a new entry in after the folder was emptied; the folder then stays and
    // is reported.
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    return FailNow(why, at);
}

} // namespace

CNoFollowFolder::~CNoFollowFolder() {
    Close();
}

CNoFollowFolder::CNoFollowFolder(CNoFollowFolder&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path)) {}

CNoFollowFolder& CNoFollowFolder::operator=(CNoFollowFolder&& other) noexcept {
    if (this != &other) {
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void CNoFollowFolder::Close() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_path.clear();
}

bool CNoFollowFolder::Open(const fs::path& folder, Missing missing, std::string& why) {
    // A failed Open leaves no folder open, not the previous one.
    Close();
    const fs::path target = folder.empty() ? fs::path(".") : folder;
    // O_PATH needs no read permission on the folder, so the walk can pass through folders that may
    // be entered but not listed.
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    int current = ::open(target.is_absolute() ? "/" : ".", kFlags);
    if (current < 0)
        return FailNow(why, target);
    // The components still to walk; a link followed puts its own in front.
    std::deque<std::string> rest;
    for (const fs::path& part : target.relative_path())
        rest.push_back(part.string());
    fs::path shown = target.is_absolute() ? fs::path("/") : fs::path();
    // Links are counted over the whole walk, while the count of folders made starts anew after
    // each component opened.
    int links = 0;
    int makes = 0;
    // Errors from here on must leave through this or failNow, which close the folder reached so
    // far.
    auto fail = [&](std::string text, int error) {
        ::close(current);
        return Fail(why, std::move(text), error);
    };
    auto failNow = [&](const fs::path& path) {
        const int error = errno;
        return fail(Reason(path, error), error);
    };
    while (!rest.empty()) {
        const std::string name = rest.front();
        // Repeated "." and the empty part after a trailing slash name no new folder.
        if (name.empty() || name == ".") {
            rest.pop_front();
            continue;
        }
        const fs::path at = Step(shown, name);
        // With O_NOFOLLOW a link fails to open here, and the code below finds out what stands in
        // the way.
        const int next = ::openat(current, name.c_str(), kFlags | O_NOFOLLOW);
        if (next >= 0) {
            ::close(current);
            current = next;
            shown = at;
            rest.pop_front();
            makes = 0;
            continue;
        }
        const int openError = errno;
        struct stat entry {};
        if (::fstatat(current, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            // The count rises only when a folder may be made: eight tries at mkdirat, and the
            // ninth ENOENT in a row ends the walk.
            if (error != ENOENT || missing == Missing::Refuse || ++makes > kMostMakes)
                return fail(Reason(at, error), error);
            // Made here, then opened without following a link as any folder:
            // one put in its place meanwhile is judged as every other.
            if (::mkdirat(current, name.c_str(), 0777) != 0 && errno != EEXIST)
                return failNow(at);
            // The name is still at the front of `rest`, so the next round opens what was just
            // made.
            continue;
        }
        if (S_ISDIR(entry.st_mode))
            return fail(Reason(at, openError), openError);
        if (!S_ISLNK(entry.st_mode))
            return fail(at.string() + " is not a folder", ENOTDIR);
        // Judged through the open descriptor, so it is the very folder the link is read from.
        struct stat holder {};
        if (::fstat(current, &holder) != 0)
            return failNow(shown);
        if (!MayFollow(holder, entry.st_uid))
            return fail(at.string() +
                            " is a symbolic link in a folder other users may write, which is not followed",
                        ELOOP);
        std::string text;
        // The 41st link is refused, which also ends links that lead back to themselves.
        if (++links > kMostLinks)
            return fail(Reason(at, ELOOP), ELOOP);
        if (!ReadLink(current, name, text))
            return failNow(at);
        // The link's own name gives way to its parts: with "link", "x" left and a target "b/c",
        // the walk goes on with "b", "c", "x". A relative target starts from the folder holding
        // the link, so `current` stays; an absolute one starts again at "/".
        rest.pop_front();
        const fs::path linked(text);
        std::vector<std::string> parts;
        for (const fs::path& part : linked.relative_path())
            parts.push_back(part.string());
        rest.insert(rest.begin(), parts.begin(), parts.end());
        if (linked.is_absolute()) {
            const int top = ::open("/", kFlags);
            if (top < 0)
                return failNow(at);
            ::close(current);
            current = top;
            shown = "/";
        }
    }
    m_descriptor = current;
    // Keeps the path as asked for, not the one links led to.
    m_path = target;
    return true;
}

bool CNoFollowFolder::OpenOwnFolder(const std::string& name, Missing missing, CNoFollowFolder& entered,
                                    std::string& why) const {
    const fs::path shown = m_path / name;
    if (m_descriptor < 0)
        return Fail(why, shown.string() + ": no folder open", EBADF);
    // Each round opens or makes the folder, so the loop repeats only when the name was missing and
    // could be made.
    for (int makes = 0; makes <= kMostMakes; ++makes) {
        const int fd = ::openat(m_descriptor, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            // The owner is read from the opened descriptor, so a swap of the name after the open
            // cannot change what was checked.
            struct stat made {};
            if (::fstat(fd, &made) != 0) {
                const int error = errno;
                ::close(fd);
                return Fail(why, Reason(shown, error), error);
            }
            if (made.st_uid != 0 && made.st_uid != FileUser()) {
                ::close(fd);
                return Fail(why,
                            shown.string() + " is a folder of another user (uid " +
                                std::to_string(made.st_uid) + "), which is not entered",
                            EACCES);
            }
            // Closed only once the new folder is open and accepted, so a failure leaves `entered`
            // as it was.
            entered.Close();
            entered.m_descriptor = fd;
            entered.m_path = shown;
            return true;
        }
        const int openError = errno;
        struct stat entry {};
        if (::fstatat(m_descriptor, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error != ENOENT || missing == Missing::Refuse)
                return Fail(why, Reason(shown, error), error);
            if (::mkdirat(m_descriptor, name.c_str(), 0777) != 0 && errno != EEXIST)
                return FailNow(why, shown);
            continue;
        }
        if (S_ISLNK(entry.st_mode))
            return Fail(why, shown.string() + " is a symbolic link, which is not followed", ELOOP);
        if (!S_ISDIR(entry.st_mode))
            return Fail(why, shown.string() + " is not a folder", ENOTDIR);
        // A real folder that still would not open, so the reason is the open's error, not that of
        // the later look.
        return Fail(why, Reason(shown, openError), openError);
    }
    return Fail(why, shown.string() + " keeps being replaced", EAGAIN);
}

bool CNoFollowFolder::Remove(const std::string& name, Names names, std::string& why) {
    if (m_descriptor < 0)
        return Fail(why, (m_path / name).string() + ": no folder open", EBADF);
    return RemoveAt(m_descriptor, m_path, name, names, why);
}

bool CNoFollowFolder::Empty(const std::string& name, Names names, std::string& why) {
    // "." would only add a meaningless tail to the path in messages.
    const fs::path shown = name == "." ? m_path : m_path / name;
    if (m_descriptor < 0)
        return Fail(why, shown.string() + ": no folder open", EBADF);
    return EmptyAt(m_descriptor, name, shown, names, why);
}

bool CNoFollowFolder::NamesIn(int folder, std::vector<std::string>& names) {
    names.clear();
    // Opening "." relative to `folder` gives a readable descriptor even when `folder` is O_PATH.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    // Covers both a failed open and a failed fdopendir; only the second leaves a descriptor to
    // close.
    if (listing == nullptr) {
        const int error = errno;
        if (listed >= 0)
            ::close(listed);
        errno = error;
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Zero here means the end was reached. After a read error `names` holds what was listed up to
    // then.
    const int error = errno;
    ::closedir(listing);
    errno = error;
    return error == 0;
}

} // namespace QEL::Win32
