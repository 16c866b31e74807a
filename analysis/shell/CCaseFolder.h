#pragma once
// Where a case lives: its record folder is the data root of its patient row
// (FilePath) followed by its GUID, and its recording lies in "PC_RawData" or
// "SD_RawData" of that folder by its data source. The folder is found as
// CStudyFolder finds it for the data folder of the program's system
// database: a case of another data folder (a copy's original) is never
// reached through its row, and only a GUID of the form "{8-4-4-4-12
// hexadecimal digits}" makes a path.

#include "analysis/shell/analysisshell_export.h"

#include "studystore/entity/Patient.h"
#include "suitecommon/CStudyFolder.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CCaseFolder {
public:
    // The file name of the personal database in a record folder.
    static constexpr const char* kPersonalDbName = "PersonalDB";
    // Held in an analysis folder while its automatic analysis runs: one at a
    // time across programs, and no deletion of the case meanwhile.
    static constexpr const char* kAnalysisLockName = "AutoAnalysis.lock";

    // True for "{" + 36 hexadecimal digits and hyphens + "}".
    static bool IsValidGuid(std::string_view guid);
    // Where the case's record folder is, or why it is refused.
    static Common::CStudyFolder::Place Locate(const Common::CAppPath& paths, const Entity::Patient& patient);
    // The record folder; empty when refused (see Locate).
    static std::filesystem::path RecordFolder(const Common::CAppPath& paths, const Entity::Patient& patient);
    // The recording folder of the case; empty as above.
    static std::filesystem::path RecordingFolder(const Common::CAppPath& paths,
                                                 const Entity::Patient& patient);
    // The recording folder of a record folder found by Locate, by the case's
    // data source; empty for an empty record folder.
    static std::filesystem::path RecordingFolderIn(const std::filesystem::path& recordFolder, int dataSource);

    // What a writer killed halfway left in a record folder: its partial files
    // (see Win32::CPartialFile).
    struct PartialFiles {
        int removed = 0;
        // Those a running writer still holds, relative to the record folder.
        std::vector<std::string> beingWritten;
    };
    // Removes the abandoned partial files of the record folder and of its
    // folders down to `depth` levels below it, reached without following a
    // link and without entering another file system; those still being
    // written stay and are named. Nothing when the folder cannot be opened.
    static PartialFiles SweepPartialFiles(const std::filesystem::path& recordFolder, int depth);
    // The depth of a study's own folders (analysis, reports, their pictures).
    static constexpr int kStudyFolderDepth = 3;
    // The depth a deletion looks down to.
    static constexpr int kDeletionDepth = 32;
};

} // namespace QEL::VY7::Analysis
