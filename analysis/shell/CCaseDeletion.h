#pragma once
// Deleting a case whose files are missing or damaged: its record folder, its
// row of the system database and its cloud transfer rows, all of them or
// nothing. Before anything is removed it is asked whether everything can go:
// what of the folder this user cannot remove is named, a file still being
// written refuses too (what a killed writer left is removed), and the rows
// are deleted inside a write transaction of the system database, which a
// database this user may not change, or one another program keeps locked
// past the busy time-out, refuses. The folder is then moved aside in one
// step, the transaction committed (the folder moved back should that fail)
// and the folder removed; should the removal still stop part way, what
// stayed goes back in its place with its rows, and the case stays listed.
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
        // The case cannot go whole (its folder, a file being written, its
        // rows), or a removal stopped part way: the rows are kept, with what
        // stayed of the folder.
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
