/*
 * Locates the running program and the user's folders, picks a removable drive, and tests, clears,
 * copies, creates and measures paths on Linux. The folder queries fall back on HomeFolder, and
 * members that fill a caller's buffer hand their text to CopyOut. ClearPath and
 * CreateDeepDirectory reach their folder through CNoFollowFolder, while the other members work by
 * name with std::filesystem or POSIX calls. The two disk space queries share DiskOf and BlockOf,
 * so they agree on which file system and unit they report.
 */
#include "foundation/utility/CPathHelper.h"

#include "platform/win32/CNoFollowFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace QEL::Util {

namespace fs = std::filesystem;

namespace {

// size counts the terminating NUL, so "/" fits a buffer of 2 and fails with 1. Text that does not
// fit is refused, not cut short.
int CopyOut(const std::string& text, char* buffer, unsigned long size) {
    if (buffer == nullptr || text.size() >= size)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

int ExecutablePath(fs::path& exe) {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty())
        return 0;
    exe = p;
    return 1;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    // The strings of entry lie in scratch, so pw_dir has to be copied into the returned string
    // before scratch goes out of scope.
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

std::string EnvOr(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : std::string();
}

// Value of XDG_<key>_DIR from user-dirs.dirs ("$HOME/..." or an absolute path),
// then from the environment, then `fallback` under the home folder.
std::string XdgUserDir(const std::string& key, const std::string& fallback) {
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    fs::path dirsFile;
    // The home folder is known by now, so GetConfigPath has its fallback and fills dirsFile.
    CPathHelper::GetConfigPath(dirsFile);
    dirsFile /= "user-dirs.dirs";
    const std::string variable = "XDG_" + key + "_DIR";
    std::string value;
    std::ifstream in(dirsFile);
    std::string line;
    while (std::getline(in, line)) {
        // Only a line that starts with the variable itself counts, which skips comment lines. The
        // loop runs to the end, so the last matching line wins.
        if (line.rfind(variable + "=", 0) != 0)
            continue;
        std::string raw = line.substr(variable.size() + 1);
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
            raw = raw.substr(1, raw.size() - 2);
        value = raw;
    }
    if (value.empty())
        value = EnvOr(variable.c_str());
    // The five characters of "$HOME" are replaced: with home /home/u, "$HOME/Docs" becomes
    // /home/u/Docs.
    if (value.rfind("$HOME", 0) == 0)
        value = home + value.substr(5);
    // A value that is still not absolute, such as "Docs", gives way to the fallback.
    if (value.empty() || value[0] != '/')
        value = (fs::path(home) / fallback).string();
    return value;
}

// A lone "/" stays. Callers that need the last part depend on the trimming, since filename() of
// "a/b/" is empty.
std::string TrimTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Brackets alone do not count, so IsFileExist looks up "a[1].txt" literally.
bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

bool StartsWithDot(const std::string& name) {
    return !name.empty() && name[0] == '.';
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    // std::equal reads as many characters of text as suffix has, so a shorter text must be turned
    // away first.
    if (suffix.size() > text.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// extension comes without its dot: "zip" finds names ending in ".zip" in either case, folders
// included. A root that cannot be opened counts as holding none.
bool RootHoldsExtension(const fs::path& root, const std::string& extension) {
    std::error_code ec;
    const std::string suffix = "." + extension;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (EndsWithNoCase(it->path().filename().string(), suffix))
            return true;
    }
    return false;
}

// Compares whole path parts, so /a/bc is not inside /a/b (relative "../bc"), while a path counts
// as inside itself ("."). Links are not resolved here, so the caller passes canonical paths.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

CPathHelper::CPathHelper() = default;
CPathHelper::~CPathHelper() = default;

int CPathHelper::GetAppPath(char* buffer, unsigned long size) {
    fs::path folder;
    if (!GetAppPath(folder))
        return 0;
    return CopyOut(folder.string(), buffer, size);
}

int CPathHelper::GetAppPath(fs::path& folder) {
    fs::path exe;
    if (!ExecutablePath(exe))
        return 0;
    // Joining an empty part adds the closing '/': /opt/x/app gives /opt/x/.
    folder = exe.parent_path() / "";
    return 1;
}

int CPathHelper::GetAppName(char* buffer, unsigned long size) {
    fs::path exe;
    if (!ExecutablePath(exe))
        return 0;
    return CopyOut(exe.filename().string(), buffer, size);
}

int CPathHelper::GetAppNameWithoutExt(char* buffer, unsigned long size) {
    std::string name;
    if (!GetAppNameWithoutExt(name))
        return 0;
    return CopyOut(name, buffer, size);
}

int CPathHelper::GetAppNameWithoutExt(std::string& name) {
    fs::path exe;
    if (!ExecutablePath(exe))
        return 0;
    // stem drops the last extension only: "app.1.2" gives "app.1".
    name = exe.stem().string();
    return 1;
}

int CPathHelper::GetMyDocumentPath(char* buffer, unsigned long size) {
    fs::path folder;
    if (!GetMyDocumentPath(folder))
        return 0;
    return CopyOut(folder.string(), buffer, size);
}

int CPathHelper::GetMyDocumentPath(fs::path& folder) {
    // Empty only when HomeFolder finds nothing; XdgUserDir gives up then before it reads any
    // setting.
    std::string path = XdgUserDir("DOCUMENTS", "Documents");
    if (path.empty())
        return 0;
    folder = TrimTrailingSlashes(path);
    return 1;
}

int CPathHelper::GetDesktopPath(char* buffer, unsigned long size) {
    std::string path = XdgUserDir("DESKTOP", "Desktop");
    if (path.empty())
        return 0;
    return CopyOut(TrimTrailingSlashes(path), buffer, size);
}

int CPathHelper::GetAppDataPath(char* buffer, unsigned long size) {
    fs::path folder;
    if (!GetAppDataPath(folder))
        return 0;
    return CopyOut(folder.string(), buffer, size);
}

int CPathHelper::GetConfigPath(fs::path& folder) {
    // The base directory specification ignores relative values.
    std::string configHome = EnvOr("XDG_CONFIG_HOME");
    // The home folder is looked up only when the variable is unusable, so an absolute
    // XDG_CONFIG_HOME works without one.
    if (configHome.empty() || configHome[0] != '/') {
        const std::string home = HomeFolder();
        if (home.empty())
            return 0;
        configHome = (fs::path(home) / ".config").string();
    }
    folder = TrimTrailingSlashes(configHome);
    return 1;
}

int CPathHelper::GetAppDataPath(fs::path& folder) {
    // The base directory specification ignores relative values.
    std::string dataHome = EnvOr("XDG_DATA_HOME");
    if (dataHome.empty() || dataHome[0] != '/') {
        std::string home = HomeFolder();
        if (home.empty())
            return 0;
        dataHome = (fs::path(home) / ".local" / "share").string();
    }
    folder = TrimTrailingSlashes(dataHome);
    return 1;
}

int CPathHelper::GetSystemPath(char* buffer, unsigned long size) {
    return CopyOut("/", buffer, size);
}

int CPathHelper::IsAppOnSystemDrive() {
    fs::path exe;
    struct stat exeStat {};
    struct stat rootStat {};
    if (!ExecutablePath(exe) || stat(exe.c_str(), &exeStat) != 0 || stat("/", &rootStat) != 0)
        return 0;
    // Equal device numbers mean the same file system. A failed lookup returns 0 as well, so 0 does
    // not prove another drive.
    return exeStat.st_dev == rootStat.st_dev ? 1 : 0;
}

int CPathHelper::GetFirstRemovabelDevice(char* buffer, unsigned long size, const char* extension) {
    return GetFirstRemovabelDevice(buffer, size, extension, CDriveTable::ReadMounted());
}

int CPathHelper::GetFirstRemovabelDevice(char* buffer, unsigned long size, const char* extension,
                                         const CDriveTable& drives) {
    const std::string wanted = extension != nullptr ? extension : "";
    for (const CDriveTable::Drive& drive : drives.GetDrives()) {
        if (drive.kind != CDriveTable::DriveKind::Removable)
            continue;
        if (!wanted.empty() && !RootHoldsExtension(drive.root, wanted))
            continue;
        std::string root = drive.root.string();
        if (root.empty() || root.back() != '/')
            root += '/';
        return CopyOut(root, buffer, size);
    }
    return 0;
}

int CPathHelper::IsDirectoryExist(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec) ? 1 : 0;
}

int CPathHelper::IsFileExist(const fs::path& path) {
    if (path.empty())
        return 0;
    std::error_code ec;
    const std::string name = path.filename().string();
    if (!HasWildcard(name)) {
        // status follows links, so a dangling link is no file. Devices and FIFOs pass, since only
        // folders are excluded.
        fs::file_status status = fs::status(path, ec);
        return !ec && fs::exists(status) && !fs::is_directory(status) && !StartsWithDot(name) ? 1 : 0;
    }
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Without FNM_PERIOD, * also matches a leading '.', so hidden names take part in the
        // choice below.
        if (fnmatch(name.c_str(), it->path().filename().c_str(), FNM_CASEFOLD) == 0)
            matches.push_back(it->path());
    }
    if (matches.empty())
        return 0;
    // Directory order is unspecified, so the smallest name decides. For "*" with ".a" and "b" that
    // is ".a", and the answer is 0 although b is there.
    const fs::path& first = *std::min_element(matches.begin(), matches.end());
    return !StartsWithDot(first.filename().string()) && !fs::is_directory(first, ec) ? 1 : 0;
}

int CPathHelper::ClearPath(const fs::path& folder, int removeFolder) {
    const fs::path target = TrimTrailingSlashes(folder.string());
    if (target.empty())
        return 0;
    // Reached without following a link another user may have put on the
    // way; the folder itself is never a link.
    Win32::CNoFollowFolder parent;
    std::string why;
    if (!parent.Open(target.parent_path(), Win32::CNoFollowFolder::Missing::Refuse, why))
        return 0;
    // For "/" this name is empty and fstatat fails on it, so the root is never cleared.
    const std::string name = target.filename().string();
    struct stat st {};
    // Looked up relative to the opened parent without following links, so a link to a folder fails
    // S_ISDIR, as a plain file does.
    if (fstatat(parent.Descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    constexpr auto kNames = Win32::CNoFollowFolder::Names::KeepDotNames;
    return (removeFolder != 0 ? parent.Remove(name, kNames, why) : parent.Empty(name, kNames, why)) ? 1 : 0;
}

int CPathHelper::CopyDirectory(const fs::path& from, const fs::path& to) {
    const std::string source = TrimTrailingSlashes(from.string());
    const std::string target = TrimTrailingSlashes(to.string());
    if (source.empty() || target.empty() || source.size() >= kMaxPath || target.size() >= kMaxPath)
        return 0;
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link still counts as a source.
    if (!fs::exists(fs::symlink_status(source, ec)))
        return 0;
    // /data/run goes to /backup/run when /backup is a folder; otherwise the copy itself is named
    // /backup.
    fs::path destination =
        fs::is_directory(target, ec) ? fs::path(target) / fs::path(source).filename() : fs::path(target);
    // Copying a folder into itself would never end.
    fs::path sourceFull = fs::weakly_canonical(source, ec);
    // weakly_canonical resolves links and ".." in the part that exists, so IsInside compares real
    // locations, not spellings.
    fs::path destinationFull = fs::weakly_canonical(destination, ec);
    if (ec || (fs::is_directory(sourceFull, ec) && IsInside(destinationFull, sourceFull)))
        return 0;
    // Entries copied before a failure stay at the destination.
    fs::copy(source, destination,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing |
                 fs::copy_options::copy_symlinks,
             ec);
    return ec ? 0 : 1;
}

int CPathHelper::CreateDeepDirectory(const fs::path& path, const void* /*attributes*/) {
    if (path.empty())
        return 0;
    // Made without following a link another user may have put on the way; a
    // file in the way is a failure, not "already there".
    Win32::CNoFollowFolder folder;
    std::string why;
    return folder.Open(path, Win32::CNoFollowFolder::Missing::Create, why) ? 1 : 0;
}

int CPathHelper::GetFileLength(const fs::path& path, std::uint64_t& length) {
    // Non-blocking so a FIFO cannot hang the caller.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    // Asked of the open descriptor, so the folder test and the length concern the same file.
    int ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
    close(fd);
    if (ok)
        length = static_cast<std::uint64_t>(st.st_size);
    return ok;
}

fs::path CPathHelper::OutermostMissing(const fs::path& folder) {
    std::error_code ec;
    fs::path missing;
    // With only /a there, /a/b/c sets missing to /a/b/c, then to /a/b, and stops at /a. A relative
    // path ends when parent_path becomes empty.
    for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, ec));
         at = at.parent_path()) {
        missing = at;
        // The parent of "/" is "/" itself, so the climb must end here.
        if (at == at.parent_path())
            break;
    }
    return missing;
}

namespace {

// statvfs of the path's nearest existing folder (the current folder for an empty path).
bool DiskOf(const fs::path& path, struct statvfs& info) {
    std::error_code ec;
    fs::path probe = path.empty() ? fs::current_path(ec) : fs::absolute(path, ec);
    if (ec)
        return false;
    // An absolute probe can climb as far as "/", where has_relative_path is false and the loop
    // ends.
    while (!fs::exists(probe, ec) && probe.has_relative_path())
        probe = probe.parent_path();
    return statvfs(probe.c_str(), &info) == 0;
}

// statvfs counts its blocks in units of f_frsize; f_bsize stands in when that is zero.
std::uint64_t BlockOf(const struct statvfs& info) {
    return info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
}

} // namespace

int CPathHelper::GetDiskFreeSpaceW(const fs::path& path, std::uint64_t* freeToCaller, std::uint64_t* total,
                                   std::uint64_t* free) {
    struct statvfs info {};
    if (!DiskOf(path, info))
        return 0;
    const std::uint64_t unit = BlockOf(info);
    // f_bavail leaves out blocks reserved for privileged users and f_bfree includes them, so free
    // can exceed freeToCaller. The cast widens before multiplying: 1000 blocks of 4096 give
    // 4096000 bytes.
    if (freeToCaller != nullptr)
        *freeToCaller = static_cast<std::uint64_t>(info.f_bavail) * unit;
    if (total != nullptr)
        *total = static_cast<std::uint64_t>(info.f_blocks) * unit;
    if (free != nullptr)
        *free = static_cast<std::uint64_t>(info.f_bfree) * unit;
    return 1;
}

int CPathHelper::GetDiskRoom(const fs::path& path, DiskRoom& room) {
    struct statvfs info {};
    if (!DiskOf(path, info))
        return 0;
    // Set first, because the free bytes below are computed from it.
    room.blockBytes = BlockOf(info);
    room.freeBytes = static_cast<std::uint64_t>(info.f_bavail) * room.blockBytes;
    // A file system without a fixed number of inodes (btrfs) tells none.
    room.freeInodes = info.f_files == 0 ? UINT64_MAX : static_cast<std::uint64_t>(info.f_favail);
    return 1;
}

} // namespace QEL::Util
