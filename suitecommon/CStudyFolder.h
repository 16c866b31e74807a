#pragma once
// Where a study's record folder lies, for a program that works on one data
// folder: the folder of its system database, which also holds the default
// record data folder. A patient row keeps the study's data root (FilePath) as
// an absolute path, and a copy of the data folder (a backup, a folder moved to
// a larger disk, a second user's copy) keeps the original's paths. So a
// program never reaches another data folder's study through its rows:
//  - a data root inside the data folder is taken as stored (one that is no
//    absolute path, which the suite never writes, is refused);
//  - for one outside it, the study's own GUID folder in the data folder, found
//    under the tail of the stored path (DATA/RecordData/{GUID} for a stored
//    ".../RecordData", or under a longer tail, or DATA/{GUID}), is taken when
//    it is there;
//  - otherwise a data root inside another data folder of the suite (a folder
//    at or above it holds a system database) is refused, naming both folders;
//  - otherwise it is a folder chosen for recordings outside the data folder,
//    which belongs to no other data folder, and is taken as stored.
// Only GUIDs of the form "{8-4-4-4-12 hexadecimal digits}" make a path.

#include "suitecommon/suitecommon_export.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CStudyFolder {
public:
    struct Place {
        std::filesystem::path recordFolder; // the data root / {GUID}; empty when refused
        std::string refusal;                // why not, naming the folders (English, for logs and tools)
        bool IsFound() const { return !recordFolder.empty(); }
        std::filesystem::path DataRoot() const { return recordFolder.parent_path(); }
    };

    // `sysDBPath`: the system database of the running program; `filePath`
    // and `guid`: the study's row.
    static Place Locate(const std::filesystem::path& sysDBPath, const std::string& filePath,
                        const std::string& guid);
    // The folders inside the data folder of `sysDBPath` where a study whose
    // row stores the data root `filePath` may lie, whether or not its folder
    // is there now: the stored data root when it lies inside, else the
    // folders under the tails of the stored path, as Locate tries them.
    static std::vector<std::filesystem::path> DataRootsInDataFolder(const std::filesystem::path& sysDBPath,
                                                                    const std::string& filePath);
    // The same, with the data root read from the system database's row.
    static Place LocateByGuid(const std::filesystem::path& sysDBPath, const std::string& guid);
    // True when `path` lies inside the data folder of `sysDBPath` (links resolved).
    static bool IsInDataFolder(const std::filesystem::path& sysDBPath, const std::filesystem::path& path);
    // True for "{" + 36 hexadecimal digits and hyphens + "}".
    static bool IsValidGuid(std::string_view guid);

    // The file name of a system database, which marks a data folder.
    static constexpr const char* kSysDBName = "SysDB";
    // Components of the stored path's tail tried under the data folder.
    static constexpr int kMaxTail = 8;
};

} // namespace QEL::VY7::Common
