#include "analysis/shell/CCaseDeletion.h"

#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/internal/CDirectChildFolder.h"

#include "platform/log/CQelLog.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "buffer/CRecordingLock.h"
#include "suitecommon/CStudyFolder.h"

#include <string>
#include <system_error>
#include <vector>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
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

} // namespace

CCaseDeletion::Result CCaseDeletion::Delete(const fs::path& sysDbPath, const std::string& guid,
                                            std::string& reason) {
    if (!CCaseFolder::IsValidGuid(guid))
        return Stop(Result::Refused, guid, reason, "the GUID is malformed; nothing deleted");
    DAL::CPatientDao patients(sysDbPath);
    std::string dataRootText;
    if (!patients.GetFileFolderByGuid(dataRootText, guid))
        return Stop(Result::Failed, guid, reason, "its data root cannot be read from the system database");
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
    if (!rootGone) {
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
        // The rows go only once the folder is gone: a case whose folder stays,
        // in whole or in part, stays listed. What this user cannot remove
        // (another user's folder in a shared data root, a read-only mount)
        // refuses the deletion before anything is removed.
        const std::vector<std::string> kept = CDirectChildFolder::WhatCannotBeRemoved(dataRoot, guid);
        if (!kept.empty())
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be removed completely, so nothing was deleted: " +
                            CDirectChildFolder::Listed(kept));
        std::string why;
        if (!CDirectChildFolder::Remove(dataRoot, guid, why, RemovedLast()))
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be removed: " + why + "; the case stays listed");
    }
    if (!patients.DeletePatient(guid))
        return Stop(Result::Failed, guid, reason,
                    "its record folder is removed, but its row of the system database cannot be deleted");
    const std::string bare = guid.substr(1, guid.size() - 2);
    DAL::CCloudPatientFileDao transfers(sysDbPath);
    if (!transfers.DeleteOneDownloadRecordByGuid(bare))
        return Stop(Result::Failed, guid, reason, "its cloud download rows cannot be deleted");
    if (!transfers.DeleteOneUploadRecordByGuid(bare))
        return Stop(Result::Failed, guid, reason, "its cloud upload rows cannot be deleted");
    QEL_LOG_INFO("Deleted case %s", guid.c_str());
    reason.clear();
    return Result::Deleted;
}

} // namespace QEL::VY7::Analysis
