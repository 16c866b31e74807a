#include "analysis/shell/internal/CDirectChildFolder.h"

#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/FileKind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <linux/fs.h>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace QEL::VY7::Analysis::internal {

namespace fs = std::filesystem;

bool CDirectChildFolder::IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool CDirectChildFolder::IsDirectChild(const fs::path& parent, const std::string& name) {
    std::error_code error;
    if (!IsPlainName(name) || !parent.is_absolute() || !fs::is_directory(parent, error))
        return false;
    const fs::path realParent = fs::canonical(parent, error);
    if (error)
        return false;
    const fs::path child = parent / name;
    const fs::file_status status = fs::symlink_status(child, error);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (error || fs::is_symlink(status))
        return false;
    const fs::path realChild = fs::canonical(child, error);
    return !error && realChild.parent_path() == realParent && realChild.filename() == name;
}

namespace {

constexpr std::size_t kListedItems = 5;
constexpr const char* kDotKept = " (a name beginning with a dot is kept)";

bool IsDotName(const std::string& name) {
    return !name.empty() && name.front() == '.';
}

// The user the file system judges this thread as (its file-system user, the
// effective one unless a program changed it), and whether it may remove what
// others own from a sticky folder (CAP_FOWNER, which root loses with that user).
struct Remover {
    uid_t uid = 0;
    bool passesStickyFolders = false;
};

Remover ThisRemover() {
    Remover remover;
    remover.uid = QEL::Win32::FileUser();
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    remover.passesStickyFolders = ::syscall(SYS_capget, &header, data) == 0 &&
                                  (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
    return remover;
}

bool StatOf(const fs::path& path, struct statx& status) {
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID,
                   &status) == 0;
}

bool SameDevice(const struct statx& a, const struct statx& b) {
    return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
}

// "immutable" or "append-only" when the entry carries that flag (no one may
// remove it, nor anything from it when it is a folder); empty when neither.
std::string FlagOf(const fs::path& path, const struct statx& status) {
    constexpr std::uint64_t kFlags = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    std::uint64_t attributes = status.stx_attributes;
    if ((status.stx_attributes_mask & kFlags) != kFlags &&
        (S_ISREG(status.stx_mode) || S_ISDIR(status.stx_mode))) {
        // A file system that does not tell them with its status is asked for its flags.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
            attributes = ((flags & FS_IMMUTABLE_FL) != 0 ? STATX_ATTR_IMMUTABLE : 0) |
                         ((flags & FS_APPEND_FL) != 0 ? STATX_ATTR_APPEND : 0);
        if (fd >= 0)
            ::close(fd);
    }
    if ((attributes & STATX_ATTR_IMMUTABLE) != 0)
        return "immutable";
    if ((attributes & STATX_ATTR_APPEND) != 0)
        return "append-only";
    return {};
}

// A field of /proc/self/mountinfo with its octal escapes (a space is "\040") undone.
std::string Unescaped(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const std::string digits = field[i] == '\\' && i + 3 < field.size() ? field.substr(i + 1, 3) : "";
        if (!digits.empty() && digits.find_first_not_of("01234567") == std::string::npos) {
            text += static_cast<char>(std::stoi(digits, nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The mount points at `top` or below it, relative to it ("" for itself).
std::set<std::string> MountPointsIn(const fs::path& top) {
    std::set<std::string> points;
    std::error_code error;
    const std::string real = fs::canonical(top, error).string();
    if (error)
        return points;
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parentId, device, root, escaped;
        if (!(fields >> id >> parentId >> device >> root >> escaped))
            continue;
        const std::string point = Unescaped(escaped);
        if (point == real)
            points.insert({});
        else if (point.size() > real.size() && point.compare(0, real.size(), real) == 0 &&
                 point[real.size()] == '/')
            points.insert(point.substr(real.size() + 1));
    }
    return points;
}

// Collects what cannot be removed below the folder being removed.
class RemovalCheck {
public:
    explicit RemovalCheck(const fs::path& top) : m_remover(ThisRemover()), m_mounts(MountPointsIn(top)) {}

    // What of `folder` cannot be removed, the folder's own right first;
    // `relative`: its path below the folder being removed, empty for that
    // folder itself.
    void Folder(const fs::path& folder, const std::string& relative, const struct statx& own) {
        const std::string shown = Shown(relative);
        std::error_code error;
        const bool holdsEntries = fs::directory_iterator(folder, error) != fs::directory_iterator();
        // Removing an entry takes the right to write and search its folder;
        // below a read-only mount nothing more needs telling.
        if (holdsEntries && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            const int why = errno;
            m_items.push_back("what lies in " + shown + " cannot be removed (" + std::strerror(why) + ")");
            if (why == EROFS)
                return;
        }
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string entry = it->path().filename().string();
            const std::string entryPath = relative.empty() ? entry : relative + "/" + entry;
            if (IsDotName(entry)) {
                m_items.push_back(entryPath + kDotKept);
                continue;
            }
            struct statx status {};
            if (!StatOf(it->path(), status)) {
                const std::string why = std::strerror(errno);
                m_items.push_back(entryPath + " cannot be read (" + why + ")");
                continue;
            }
            // Another file system mounted here: what is in it is not removed with the folder.
            if (!SameDevice(status, own) || IsMountPoint(entryPath, status)) {
                m_items.push_back(entryPath + " cannot be removed (a mount point)");
                continue;
            }
            Judge(it->path(), entryPath, status, own);
            if (S_ISDIR(status.stx_mode))
                Folder(it->path(), entryPath, status);
        }
        if (error)
            m_items.push_back(shown + " cannot be listed (" + error.message() + ")");
    }

    // What keeps the entry at `path` in its folder (of status `folder`).
    void Judge(const fs::path& path, const std::string& relative, const struct statx& status,
               const struct statx& folder) {
        const std::string shown = Shown(relative);
        if (const std::string flag = FlagOf(path, status); !flag.empty())
            m_items.push_back(shown + " cannot be removed (" + flag + ")");
        // In a sticky folder only the entry's owner, the folder's or an administrator removes it.
        if ((folder.stx_mode & S_ISVTX) != 0 && !m_remover.passesStickyFolders &&
            status.stx_uid != m_remover.uid && folder.stx_uid != m_remover.uid)
            m_items.push_back(
                shown +
                (relative.empty() ? " cannot be removed from its parent folder" : " cannot be removed") +
                " (another user's, in a folder with the sticky bit)");
    }

    bool IsMountPoint(const std::string& relative, const struct statx& status) const {
        return IsMountRoot(status) || m_mounts.count(relative) != 0;
    }
    void Add(std::string item) { m_items.push_back(std::move(item)); }
    std::vector<std::string> Items() && { return std::move(m_items); }

private:
    static std::string Shown(const std::string& relative) {
        return relative.empty() ? "the folder" : relative;
    }
    static bool IsMountRoot(const struct statx& status) {
        return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
               (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }

    Remover m_remover;
    std::set<std::string> m_mounts;
    std::vector<std::string> m_items;
};

} // namespace

namespace {

// What a removal did, for a reason that says it truly.
struct Tally {
    std::size_t files = 0;   // files, links and other entries removed
    std::size_t folders = 0; // folders removed
    std::vector<std::string> stayed;
    std::vector<std::string> untried;
};

bool RemoveContents(int folder, const std::string& prefix, const std::vector<std::string>& last,
                    const struct statx& top, Tally& tally);

// Whether the folder open as `fd` lies on the file system of `top` and is no
// mount point of it.
bool IsOnTopsFileSystem(int fd, const struct statx& top) {
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &status) != 0)
        return false;
    const bool mountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                           (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return SameDevice(status, top) && !mountRoot;
}

// Removes the entry `name` of the folder open as `folder`: a file or link
// by unlinking it there (a folder is told by EISDIR, so nothing can be
// swapped between a check and the removal), a folder by opening it without
// following a link and emptying it first. `shown`: its path in messages.
bool RemoveEntry(int folder, const std::string& name, const std::string& shown, const struct statx& top,
                 Tally& tally) {
    const auto stays = [&](const std::string& why) {
        tally.stayed.push_back(shown + " (" + why + ")");
        return false;
    };
    if (::unlinkat(folder, name.c_str(), 0) == 0) {
        ++tally.files;
        return true;
    }
    if (errno == ENOENT)
        return true;
    if (errno != EISDIR)
        return stays(std::strerror(errno));
    const int below =
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (below < 0) {
        if (errno == ENOENT)
            return true;
        return stays(errno == ELOOP || errno == ENOTDIR
                         ? "replaced meanwhile by something that is no folder, which is not followed"
                         : std::strerror(errno));
    }
    if (!IsOnTopsFileSystem(below, top)) {
        ::close(below);
        return stays("a mount point");
    }
    const bool emptied = RemoveContents(below, shown + "/", {}, top, tally);
    ::close(below);
    if (!emptied)
        return false;
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) {
        ++tally.folders;
        return true;
    }
    return errno == ENOENT || stays(std::strerror(errno));
}

// Removes what the folder open as `folder` holds; in the folder removed
// itself (`prefix` empty) the entries of `last` go last, and nothing more is
// tried once an entry stays.
bool RemoveContents(int folder, const std::string& prefix, const std::vector<std::string>& last,
                    const struct statx& top, Tally& tally) {
    const bool outermost = prefix.empty();
    std::vector<std::string> names;
    if (!Win32::CNoFollowFolder::NamesIn(folder, names)) {
        tally.stayed.push_back((outermost ? std::string("the folder") : prefix.substr(0, prefix.size() - 1)) +
                               " cannot be listed (" + std::strerror(errno) + ")");
        return false;
    }
    std::vector<std::string> entries;
    std::vector<std::string> lastFound;
    for (std::string& name : names) {
        if (outermost && std::find(last.begin(), last.end(), name) != last.end())
            lastFound.push_back(std::move(name));
        else
            entries.push_back(std::move(name));
    }
    for (const std::string& name : last)
        if (std::find(lastFound.begin(), lastFound.end(), name) != lastFound.end())
            entries.push_back(name);
    bool all = true;
    for (const std::string& name : entries) {
        const std::string shown = prefix + name;
        if (outermost && !all) {
            tally.untried.push_back(shown);
            continue;
        }
        if (IsDotName(name)) {
            tally.stayed.push_back(shown + kDotKept);
            all = false;
            continue;
        }
        all = RemoveEntry(folder, name, shown, top, tally) && all;
    }
    return all;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

int CDirectChildFolder::Remove(const fs::path& parent, const std::string& name, std::string& reason,
                               const std::vector<std::string>& last) {
    if (!IsPlainName(name)) {
        reason = "the folder is not a direct child of its parent folder";
        return 0;
    }
    Win32::CNoFollowFolder above;
    std::string why;
    if (!above.Open(parent, Win32::CNoFollowFolder::Missing::Refuse, why)) {
        reason = "its parent folder cannot be reached: " + why;
        return 0;
    }
    const int folder = ::openat(above.Descriptor(), name.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (folder < 0) {
        if (errno == ENOENT)
            return 1;
        reason = errno == ELOOP || errno == ENOTDIR ? "the path is no folder" : std::strerror(errno);
        return 0;
    }
    const int removed = RemoveHeld(above.Descriptor(), name, folder, reason, last);
    ::close(folder);
    return removed;
}

int CDirectChildFolder::RemoveHeld(int parent, const std::string& name, int folder, std::string& reason,
                                   const std::vector<std::string>& last) {
    struct statx top {};
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &top) != 0 || !S_ISDIR(top.stx_mode)) {
        reason = "the folder cannot be read";
        return 0;
    }
    Tally tally;
    if (RemoveContents(folder, {}, last, top, tally)) {
        // The folder goes by its name only while that name still is it.
        struct statx named {};
        if (::statx(parent, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &named) != 0 ||
            !SameDevice(named, top) || named.stx_ino != top.stx_ino)
            return 1; // emptied, and moved away meanwhile: nothing of it is left to remove here
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return 1;
        tally.stayed.push_back("the folder itself (" + std::string(std::strerror(errno)) + ")");
    }
    const std::string removed = tally.files + tally.folders == 0
                                    ? std::string("nothing in it was removed")
                                    : Counted(tally.files, "file", "files") + " and " +
                                          Counted(tally.folders, "folder", "folders") + " in it were removed";
    reason = "the folder cannot be removed completely: " + removed +
             "; what could not be removed: " + Listed(tally.stayed);
    if (!tally.untried.empty())
        reason += "; not tried, so that what stays still opens: " + Listed(tally.untried);
    return 0;
}

std::vector<std::string> CDirectChildFolder::WhatCannotBeRemoved(const fs::path& parent,
                                                                 const std::string& name) {
    const fs::path child = parent / name;
    struct statx own {};
    struct statx above {};
    if (!StatOf(child, own) || !S_ISDIR(own.stx_mode))
        return {};
    RemovalCheck check(child);
    if (!StatOf(parent, above)) {
        const std::string why = std::strerror(errno);
        check.Add("its parent folder cannot be read (" + why + ")");
        return std::move(check).Items();
    }
    // The folder in its parent first, then what it holds.
    if (!SameDevice(own, above) || check.IsMountPoint({}, own))
        check.Add("the folder cannot be removed (a mount point)");
    check.Judge(child, {}, own, above);
    if (const std::string flag = FlagOf(parent, above); !flag.empty())
        check.Add("the folder cannot be removed from its parent folder (it is " + flag + ")");
    if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        const std::string why = std::strerror(errno);
        check.Add("the folder cannot be removed from its parent folder (" + why + ")");
    }
    check.Folder(child, {}, own);
    return std::move(check).Items();
}

std::string CDirectChildFolder::Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < kListedItems; ++i)
        text += (i == 0 ? "" : "; ") + items[i];
    if (items.size() > kListedItems)
        text += "; and " + std::to_string(items.size() - kListedItems) + " more";
    return text;
}

} // namespace QEL::VY7::Analysis::internal
