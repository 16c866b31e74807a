#include "analysis/shell/CCaseDeletion.h"

#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/internal/CCaseRows.h"
#include "analysis/shell/internal/CDirectChildFolder.h"

#include "platform/log/CQelLog.h"
#include "buffer/CRecordingLock.h"
#include "suitecommon/CStudyFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using internal::CCaseRows;
using internal::CDirectChildFolder;

namespace {

// What a removal that stops part way keeps longest: the recording (in the
// folder of either kind of data source) and then the personal database, so
// that what stays still opens, or can be deleted again.
std::vector<std::string> RemovedLast() {
    const fs::path any("/");
    return {CCaseFolder::RecordingFolderIn(any, 2).filename().string(),
            CCaseFolder::RecordingFolderIn(any, 1).filename().string(), CCaseFolder::kPersonalDbName};
}

CCaseDeletion::Result Stop(CCaseDeletion::Result result, const std::string& guid, std::string& reason,
                           std::string why) {
    reason = std::move(why);
    // A malformed GUID is not written out: it may hold anything.
    QEL_LOG_ERROR("Deleting case %s: %s", CCaseFolder::IsValidGuid(guid) ? guid.c_str() : "(malformed GUID)",
                  reason.c_str());
    return result;
}

std::string ErrnoText() {
    return std::strerror(errno);
}

// `name` of `folder` moved aside to a fresh name of the same folder, which
// nothing else uses (a hidden name no case has); empty with `why` when it
// cannot be moved.
std::string MovedAside(const fs::path& folder, const std::string& name, std::string& why) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = "." + name + ".deleting-";
        for (int i = 0; i < 6; ++i)
            aside += kLetters[random() % (sizeof kLetters - 1)];
        if (::renameat2(AT_FDCWD, (folder / name).c_str(), AT_FDCWD, (folder / aside).c_str(),
                        RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) {
            why = ErrnoText();
            return {};
        }
    }
    why = ErrnoText();
    return {};
}

bool MovedBack(const fs::path& folder, const std::string& aside, const std::string& name) {
    return ::renameat2(AT_FDCWD, (folder / aside).c_str(), AT_FDCWD, (folder / name).c_str(),
                       RENAME_NOREPLACE) == 0;
}

} // namespace

CCaseDeletion::Result CCaseDeletion::Delete(const fs::path& sysDbPath, const std::string& guid,
                                            std::string& reason) {
    if (!CCaseFolder::IsValidGuid(guid))
        return Stop(Result::Refused, guid, reason, "the GUID is malformed; nothing deleted");
    CCaseRows rows(sysDbPath);
    std::string dataRootText;
    std::string why;
    if (!rows.ReadDataRoot(guid, dataRootText, why))
        return Stop(Result::Failed, guid, reason,
                    "its data root cannot be read from the system database: " + why + "; nothing deleted");
    // A copied data folder's rows name the original's folders: deletion stays
    // inside the data folder of this system database.
    const Common::CStudyFolder::Place place = Common::CStudyFolder::Locate(sysDbPath, dataRootText, guid);
    if (!place.IsFound())
        return Stop(Result::Refused, guid, reason, place.refusal + "; nothing deleted");
    const fs::path dataRoot = place.DataRoot();
    std::error_code error;
    // A data root that is gone (a removed drive) holds no folder to remove.
    const bool rootGone =
        dataRoot.is_absolute() && fs::symlink_status(dataRoot, error).type() == fs::file_type::not_found;
    if (!rootGone && !CDirectChildFolder::IsDirectChild(dataRoot, guid))
        return Stop(Result::Refused, guid, reason,
                    "the record folder is not a direct child of its data root; nothing deleted");
    if (!rootGone && !Common::CStudyFolder::IsInDataFolder(sysDbPath, dataRoot / guid))
        return Stop(Result::Refused, guid, reason,
                    "the record folder " + (dataRoot / guid).string() + " lies outside the data folder " +
                        sysDbPath.parent_path().string() + "; nothing deleted");
    const bool hasFolder =
        !rootGone && fs::symlink_status(dataRoot / guid, error).type() != fs::file_type::not_found;
    if (hasFolder) {
        using Buffer::CRecordingLock;
        switch (CRecordingLock::HolderOf(dataRoot / guid)) {
            case CRecordingLock::Holder::None:
                break;
            case CRecordingLock::Holder::Program:
                return Stop(Result::BeingRecorded, guid, reason,
                            "its night is being recorded; nothing deleted");
            case CRecordingLock::Holder::CannotTell:
                return Stop(Result::BeingRecorded, guid, reason,
                            std::string("its ") + CRecordingLock::kFileName +
                                " cannot be read, so whether its night is being recorded cannot be told; "
                                "nothing deleted");
        }
        // What a writer killed halfway left is no part of the case; a file
        // still being written (an export running) keeps the case whole.
        const CCaseFolder::PartialFiles partials =
            CCaseFolder::SweepPartialFiles(dataRoot / guid, CCaseFolder::kDeletionDepth);
        if (!partials.beingWritten.empty())
            return Stop(Result::Failed, guid, reason,
                        "a file of its record folder is being written by a running program, so nothing was "
                        "deleted: " +
                            CDirectChildFolder::Listed(partials.beingWritten));
        // What this user cannot remove (another user's folder in a shared
        // data root, a read-only mount) refuses the deletion before anything
        // is removed.
        const std::vector<std::string> kept = CDirectChildFolder::WhatCannotBeRemoved(dataRoot, guid);
        if (!kept.empty())
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be removed completely, so nothing was deleted: " +
                            CDirectChildFolder::Listed(kept));
    }
    // So are the rows: the write lock of the system database is taken and
    // held until the folder is out of the case's place.
    if (!rows.Delete(guid, why))
        return Stop(Result::Failed, guid, reason,
                    "its row of the system database cannot be deleted, so nothing was deleted: " + why);
    std::string aside;
    if (hasFolder) {
        // Moved aside in one step first: should the rows' deletion not
        // become lasting, the folder is moved back whole.
        aside = MovedAside(dataRoot, guid, why);
        if (aside.empty())
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be moved out of its place (" + why +
                            "), so nothing was deleted");
    }
    if (!rows.Commit(why)) {
        if (hasFolder && !MovedBack(dataRoot, aside, guid))
            return Stop(Result::Failed, guid, reason,
                        "its rows of the system database cannot be deleted (" + why +
                            "), and its record folder cannot be moved back from " +
                            (dataRoot / aside).string() + " (" + ErrnoText() + ")");
        return Stop(Result::Failed, guid, reason,
                    "its row of the system database cannot be deleted, so nothing was deleted: " + why);
    }
    if (hasFolder && !CDirectChildFolder::Remove(dataRoot, aside, why, RemovedLast())) {
        // Something changed after the check: what stayed is put back in its
        // place with its rows, and stays listed.
        std::string rowsWhy;
        const bool rowsBack = rows.PutBack(rowsWhy);
        const bool folderBack = MovedBack(dataRoot, aside, guid);
        if (!rowsBack || !folderBack)
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be removed: " + why + "; what stayed of it is in " +
                            (dataRoot / (folderBack ? guid : aside)).string() +
                            (rowsBack ? "" : ", and its rows cannot be written back: " + rowsWhy));
        return Stop(Result::Failed, guid, reason,
                    "its record folder cannot be removed: " + why + "; the case stays listed");
    }
    QEL_LOG_INFO("Deleted case %s", guid.c_str());
    reason.clear();
    return Result::Deleted;
}

} // namespace QEL::VY7::Analysis
