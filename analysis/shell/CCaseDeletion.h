#pragma once
// Deleting a case whose files are missing or damaged: its record folder, its
// row of the system database and its cloud transfer rows, as one step for
// the user that no kill splits: at every moment the case is either listed
// with every file in place, or not listed at all.
//
// Before anything moves, every lock is taken: the deletion's own signed mark
// in the record folder (CDeletionMark), the night's recording lock when its
// file is there (so that no recording continues in the folder), the lock of
// every analysis of the case whose file is there (no automatic analysis runs
// meanwhile), and the system database's exclusive lock, which a database
// this user may not change, or one another program keeps past the busy
// time-out, refuses. What this user cannot remove, and a file still being
// written, refuse too. Then the rows are deleted, the folder is moved aside
// in one rename (".{GUID}.deleting-XXXXXX", noted in the system database) and
// the transaction committed: from that moment the case is no longer listed.
// The folder is removed last, through the folder held open since before it
// moved, never by its path: a name another user of a shared data root swaps
// meanwhile removes nothing outside it. What cannot be removed is named and
// stays aside, noted, to be removed again.
//
// Whatever a stopped deletion left is finished or undone by FinishStopped,
// which the next deletion, the case list and the review program's start run.
// What happens to a folder aside is decided by the case's row in the system
// database, read under its lock, never by where the row's stored path
// points (a data folder moved or copied elsewhere keeps the old paths): a
// folder aside whose case still has its row goes back in its place; one
// whose row is gone is removed only when its mark proves that this user's
// deletion set that very folder aside. Anything else is told, not removed.
//
// Nothing is deleted unless the GUID has the form "{8-4-4-4-12}" and the
// record folder is a folder (no link) directly in the case's data root,
// inside the data folder of the system database (found as CStudyFolder finds
// it: a copied data folder deletes its own folder, never the original's),
// nor while its night is being recorded or an analysis of it runs; the log
// names the case by its GUID only.

#include "analysis/shell/analysisshell_export.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CCaseDeletion {
public:
    enum class Result {
        Deleted,
        // Malformed GUID, a data root that is not an absolute folder, or a
        // record folder outside the data root: nothing was touched.
        Refused,
        // The case cannot go whole (its folder, a file being written, an
        // analysis running, its rows, another deletion of it): nothing was
        // touched.
        Failed,
        // The night is being recorded, or its lock cannot be asked
        // (CRecordingLock): nothing was touched.
        BeingRecorded,
        // The case is no longer listed, but some of its files could not be
        // removed: they lie aside, named in the reason, and are removed
        // again by the next FinishStopped.
        Unfinished,
    };

    // `sysDbPath`: the system database. `reason` says what refused or failed.
    static Result Delete(const std::filesystem::path& sysDbPath, const std::string& guid,
                         std::string& reason);

    // What FinishStopped did and could not do.
    struct Stopped {
        // Cases no longer listed whose deletion is running now (their folder
        // aside left alone), each with the file held and who holds it.
        std::map<std::string, std::string> beingDeleted;
        // Cases whose stopped deletion was finished (their files removed),
        // and cases put back in their place.
        std::set<std::string> finished;
        std::set<std::string> putBack;
        // What was not finished, put back or removed, each naming its
        // folder and why (English, for logs and tools).
        struct Left {
            std::string guid;
            std::string why;
        };
        std::vector<Left> unfinished;
    };
    // Finishes or undoes what stopped deletions left in the data folder of
    // the system database (see above); logs what it did.
    static Stopped FinishStopped(const std::filesystem::path& sysDbPath);
};

} // namespace QEL::VY7::Analysis
