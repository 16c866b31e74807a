#pragma once
// Deleting a case whose files are missing or damaged: its record folder, its
// row of the system database and its cloud transfer rows, in this order, each
// result checked; the first failure stops the deletion. A case whose folder
// stays, in whole or in part, keeps its rows and stays listed; what this user
// cannot remove is found before anything is removed and named.
//
// Nothing is deleted unless the GUID has the form "{8-4-4-4-12}" and the
// record folder, with every link resolved, is a direct child of the case's
// data root inside the data folder of the system database (found as
// CStudyFolder finds it: a copied data folder deletes its own folder, never
// the original's), nor while its night is being recorded; the log names the
// case by its GUID only.

#include "analysis/shell/analysisshell_export.h"

#include <filesystem>
#include <string>

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CCaseDeletion {
public:
    enum class Result {
        Deleted,
        // Malformed GUID, a data root that is not an absolute folder, or a
        // record folder outside the data root: nothing was touched.
        Refused,
        // A step failed; the steps before it stay done. A record folder that
        // cannot be removed completely leaves the rows as they were.
        Failed,
        // The night is being recorded, or its lock cannot be asked
        // (CRecordingLock): nothing was touched.
        BeingRecorded,
    };

    // `sysDbPath`: the system database. `reason` says what refused or failed.
    static Result Delete(const std::filesystem::path& sysDbPath, const std::string& guid,
                         std::string& reason);
};

} // namespace QEL::VY7::Analysis
