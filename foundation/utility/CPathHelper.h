#pragma once
// File-system helpers of the suite: where the program lies, the user's folders,
// the first removable drive, existence tests, recursive clear, folder copy,
// deep folder creation, file length and free space.
//
// Text is UTF-8; members that fill a caller's buffer take its size in bytes
// (terminating NUL included) and return 0, leaving the buffer untouched, when
// the result does not fit. Folder mapping on Linux: documents = the XDG
// documents folder, roaming application data = $XDG_DATA_HOME, desktop = the
// XDG desktop folder, program folder = folder of the running executable,
// system drive = the file system of "/". Results: 1 success or true, 0 failure
// or false. Stateless; callable from any thread.

#include "foundation/utility/CDriveTable.h"
#include "foundation/utility/utility_export.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace QEL::Util {

class UTILITY_EXPORT CPathHelper {
public:
    // Paths this long or longer are refused where the folder copy is concerned.
    static constexpr unsigned long kMaxPath = 260;

    CPathHelper();
    ~CPathHelper();

    // Folder of the running executable, ending in '/'.
    static int GetAppPath(char* buffer, unsigned long size);
    static int GetAppPath(std::filesystem::path& folder);
    // File name of the running executable, with and without its extension.
    static int GetAppName(char* buffer, unsigned long size);
    static int GetAppNameWithoutExt(char* buffer, unsigned long size);
    static int GetAppNameWithoutExt(std::string& name);

    // The user's folders, without a trailing '/', not created. 0 when no home is known.
    static int GetMyDocumentPath(char* buffer, unsigned long size);
    static int GetMyDocumentPath(std::filesystem::path& folder);
    static int GetDesktopPath(char* buffer, unsigned long size);
    static int GetAppDataPath(char* buffer, unsigned long size);
    static int GetAppDataPath(std::filesystem::path& folder);
    // $XDG_CONFIG_HOME, else ~/.config: the user's settings and keys, outside every data folder.
    static int GetConfigPath(std::filesystem::path& folder);
    // The root of the system file system ("/").
    static int GetSystemPath(char* buffer, unsigned long size);
    // 1 when the running executable lies on the file system of "/".
    static int IsAppOnSystemDrive();

    // Root (ending in '/') of the first removable drive, in mount-point order, whose
    // root holds an entry named "*.<extension>" (any removable drive when extension
    // is null or empty). 0 when none passes or the first that passes does not fit.
    static int GetFirstRemovabelDevice(char* buffer, unsigned long size, const char* extension);
    static int GetFirstRemovabelDevice(char* buffer, unsigned long size, const char* extension,
                                       const CDriveTable& drives);

    static int IsDirectoryExist(const std::filesystem::path& path);
    // 1 when the path (its last part may hold the wildcards * and ?) names a file
    // whose name does not begin with '.'; with wildcards the first match in name
    // order decides. Wildcards match regardless of case.
    static int IsFileExist(const std::filesystem::path& path);
    // Deletes the folder's contents (and the folder itself when removeFolder is
    // non-zero). Entries beginning with '.' stay. Symbolic links are removed as
    // links, never followed; a folder that is itself a link is refused, and so
    // is a link on the way that another user may have put there
    // (Win32::CNoFollowFolder). Stops at the first failure with 0.
    static int ClearPath(const std::filesystem::path& folder, int removeFolder);
    // Copies a file or folder with its contents, overwriting, links copied as links:
    // into `to` when `to` is an existing folder, else as `to`. 0 for empty or too
    // long paths, a missing source, or a target inside the source.
    static int CopyDirectory(const std::filesystem::path& from, const std::filesystem::path& to);
    // Creates the folder and its missing parents; 1 when done or already a folder.
    // A link on the way that another user may have put there is refused
    // (Win32::CNoFollowFolder). `attributes` (security attributes elsewhere) is
    // accepted and ignored.
    static int CreateDeepDirectory(const std::filesystem::path& path, const void* attributes = nullptr);
    // Size in bytes of an existing file that can be opened for reading; length untouched on 0.
    static int GetFileLength(const std::filesystem::path& path, std::uint64_t& length);
    // The outermost folder of `folder`'s path that does not exist yet (what
    // creating it makes; a link counts as there); empty when it exists.
    static std::filesystem::path OutermostMissing(const std::filesystem::path& folder);
    // Space of the file system holding the path (its nearest existing folder; the
    // current folder for an empty path). Each output may be null.
    static int GetDiskFreeSpaceW(const std::filesystem::path& path, std::uint64_t* freeToCaller,
                                 std::uint64_t* total, std::uint64_t* free);
    // What a file takes at least and what is still free on the file system
    // holding the path (found as above): its block, the bytes and the inodes
    // free to this user (UINT64_MAX inodes when it does not count them).
    struct DiskRoom {
        std::uint64_t blockBytes = 0;
        std::uint64_t freeBytes = 0;
        std::uint64_t freeInodes = 0;
    };
    static int GetDiskRoom(const std::filesystem::path& path, DiskRoom& room);
};

} // namespace QEL::Util
