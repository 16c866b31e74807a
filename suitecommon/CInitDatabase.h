#pragma once
// The one place that knows which tables belong in which study database:
// creates the system, personal, titration and analysis databases through the
// table classes, imports record folders from elsewhere into a data root and
// upgrades the databases of older record folders.
//
// Every operation returns 1 on success and 0 otherwise. An import or upgrade
// that fails leaves the record as it was: backups are put back, a copied
// folder is removed. Paths read from an imported database (analysis names)
// must be plain folder names inside the record folder. Thread-safe in the
// sense that each call opens its own connections; no state.

#include "suitecommon/suitecommon_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CInitDatabase {
public:
    // Why a record folder could not be imported or upgraded.
    enum class ImportProblem {
        None,
        NotARecordFolder,      // no usable folder name, or no "PersonalDB" file
        CopyFailed,            // the copy into the data root failed (disk full, rights)
        PatientUnreadable,     // "PersonalDB" does not open or does not hold exactly one patient
        UnknownVersion,        // a schema version this suite cannot upgrade from
        UnsafeAnalysisName,    // an analysis names a folder outside the record
        AnalysisUpgradeFailed, // an analysis database could not be rebuilt (put back as it was)
        RegisterFailed,        // the patient could not be written to the system database
    };
    // One record folder that an import left out, for the data manager's list.
    struct ImportFailure {
        std::filesystem::path recordFolder;
        ImportProblem problem = ImportProblem::None;
    };
    // English description of a problem, for the log.
    static const char* DescribeImportProblem(ImportProblem problem);

    static int InitSysDB(const std::filesystem::path& path);
    static int InitPersonalDB(const std::filesystem::path& path, unsigned deviceType);
    static int InitTitrationDB(const std::filesystem::path& path);
    static int InitSingleAnalysisDB(const std::filesystem::path& path, unsigned deviceType);

    // Copies a record folder into `dataRoot` (symbolic links are not
    // followed) and upgrades the copy; an empty data root upgrades the folder
    // where it is. 1 without copying when the target exists already.
    // `sysDBPath` empty: the registered CAppPath's system database.
    static int ImportSingleRecord(const std::filesystem::path& recordFolder,
                                  const std::filesystem::path& dataRoot,
                                  const std::filesystem::path& sysDBPath = {});
    // One record folder (named by a GUID in braces, holding "PersonalDB"), or
    // every such folder directly inside `folder`. Each record is imported on
    // its own: a damaged one does not stop the others. 0 when the folder is
    // missing or any record failed; each failed record is logged and, with
    // `failures`, appended there with its problem.
    static int ImportData(const std::filesystem::path& folder, const std::filesystem::path& dataRoot,
                          const std::filesystem::path& sysDBPath = {},
                          std::vector<ImportFailure>* failures = nullptr);
    // Brings the record's personal and analysis databases to the current
    // version (each changed file keeps one time-stamped backup beside it) and
    // registers its patient in the system database.
    static int Upgrade(const std::filesystem::path& recordFolder,
                       const std::filesystem::path& sysDBPath = {});
    static int UpgradeSysDB() { return 1; }

    // True for a name usable as one folder inside a record folder.
    static bool IsSafeAnalysisName(const std::string& name);

private:
    // The bodies of Upgrade and ImportSingleRecord, with the reason of a failure.
    static ImportProblem UpgradeRecord(const std::filesystem::path& recordFolder,
                                       const std::filesystem::path& sysDBPath);
    static ImportProblem ImportRecord(const std::filesystem::path& recordFolder,
                                      const std::filesystem::path& dataRoot,
                                      const std::filesystem::path& sysDBPath);
};

} // namespace QEL::VY7::Common
