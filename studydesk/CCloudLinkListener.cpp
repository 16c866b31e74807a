/*
 * Passes the cloud link's callbacks on to the parts of the desk they concern. A handler that acts
 * first gets the CCloudSide from Side() and does nothing if there is none; through it come the
 * host's message boxes, the orchestrator, the transfer dialog and the data list, the last three
 * checked for null before use. Where a handler judges a code itself, 200 is success. The callbacks
 * for file, server and connection errors meet in TransferError, which turns them into a text.
 */
#include "studydesk/CCloudLinkListener.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"

namespace QEL::VY7::StudyDesk {

// The code is not judged here: failed logins reach the CCloudSide as well.
void CCloudLinkListener::OnLogin(int code, const _CloudUser* user) {
    if (CCloudSide* side = Side()) {
        side->OnLogin(code, user);
    }
}

// A logout is taken without any action, as are the other callbacks with empty bodies.
void CCloudLinkListener::OnLogout(int) {}

// The user gets a box either way; only the text depends on the code.
void CCloudLinkListener::OnChangePassword(int code) {
    if (CCloudSide* side = Side()) {
        side->Host().ShowTextBox(
            QEL::LANGPACK::Tr(code == 200 ? "studydesk_data_cloud_platform_change_password_msg"
                                          : "studydesk_data_cloud_platform_change_password_failed_msg"));
    }
}

// List and count go on unexamined, whatever the code, so the receiver has to check the code before
// using them.
void CCloudLinkListener::OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count) {
    if (CCloudSide* side = Side()) {
        side->OnGetPatientFileList(code, list, count);
    }
}

void CCloudLinkListener::OnGetSubOrgList(int, const _CloudOrganization*, unsigned int) {}

void CCloudLinkListener::OnChangePatientInfo(int code, std::int64_t) {
    if (CCloudSide* side = Side()) {
        side->Host().ShowTextBox(code == 200 ? "change patient info ok" : "failed to change patient info");
    }
}

// Reports the answer to a case registration. On success the parts get the case ID together with
// the GUID, which links the local record to the case that later callbacks name by ID alone.
void CCloudLinkListener::OnGetCase(int code, std::uint64_t caseId, const char* guid) {
    CCloudSide* side = Side();
    if (side == nullptr) {
        return;
    }
    // A std::string must not be built from a null pointer, so a null GUID becomes an empty text
    // and is still passed on.
    const std::string text = guid != nullptr ? std::string(guid) : std::string();
    if (code != 200) {
        // A refused registration is no registration: the row stays to upload.
        QEL_LOG_WARN("case registration of %s refused with code %d", text.c_str(), code);
        if (CITransferDialog* transfer = side->TransferDialog()) {
            transfer->OnCaseRefused(text, code);
        }
        if (CIDataListDialog* dataList = side->DataList()) {
            dataList->OnGetCaseRefused(text);
        }
        return;
    }
    // Each part is checked on its own, so a missing transfer dialog does not keep the data list
    // from learning the case ID.
    if (CICloudOrchestrator* orchestrator = side->Orchestrator()) {
        orchestrator->OnGetCaseId(caseId, text);
    }
    if (CITransferDialog* transfer = side->TransferDialog()) {
        transfer->SetCaseId(caseId, text);
    }
    if (CIDataListDialog* dataList = side->DataList()) {
        dataList->OnGetCaseId(caseId, text);
    }
}

// A successful cancel is silent; only a failed one brings up a box.
void CCloudLinkListener::OnCancelUploadFile(int code, std::uint64_t) {
    if (code == 200) {
        return;
    }
    if (CCloudSide* side = Side()) {
        side->Host().ShowTextBox("failed to cancel upload file");
    }
}

void CCloudLinkListener::OnUploadFileProgress(std::uint64_t caseId, int total, int sent) {
    // Progress matters only to the transfer dialog, so without one the numbers are dropped.
    if (CCloudSide* side = Side(); side != nullptr && side->TransferDialog() != nullptr) {
        side->TransferDialog()->SetUploadFileProgress(caseId, total, sent);
    }
}

// The orchestrator and the transfer dialog hear of every result, the data list only of success.
// With a result of 500 the first two are called and the list's row is left alone.
void CCloudLinkListener::OnUploadFileResult(std::uint64_t caseId, int result) {
    CCloudSide* side = Side();
    if (side == nullptr) {
        return;
    }
    if (CICloudOrchestrator* orchestrator = side->Orchestrator()) {
        orchestrator->OnUploadFileResult(caseId, result);
    }
    if (CIDataListDialog* dataList = side->DataList(); dataList != nullptr && result == 200) {
        dataList->OnUploadFileResult(caseId);
    }
    if (CITransferDialog* transfer = side->TransferDialog()) {
        transfer->OnUploadFileResult(caseId, result);
    }
}

void CCloudLinkListener::OnCancelDownloadFile(int, std::uint64_t) {}

void CCloudLinkListener::OnDownloadFileProgress(std::uint64_t caseId, int total, int received) {
    if (CCloudSide* side = Side(); side != nullptr && side->TransferDialog() != nullptr) {
        // Downloads share the upload's progress call, with the received amount in place of the
        // sent one.
        side->TransferDialog()->SetUploadFileProgress(caseId, total, received);
    }
}

// The result is passed on unjudged, so both receivers must tell success from failure themselves.
void CCloudLinkListener::OnDownloadFileResult(std::uint64_t caseId, int result) {
    CCloudSide* side = Side();
    if (side == nullptr) {
        return;
    }
    if (CICloudOrchestrator* orchestrator = side->Orchestrator()) {
        orchestrator->OnDownLoadFileResult(caseId, result);
    }
    if (CITransferDialog* transfer = side->TransferDialog()) {
        transfer->OnDownLoadFileResult(caseId, result);
    }
}

void CCloudLinkListener::OnDeleteFile(int, std::uint64_t) {}
void CCloudLinkListener::OnUploadReportProgress(std::uint64_t, int, int) {}

// The code comes first and the case ID second, the reverse of OnUploadFileResult. Both are
// integers, so swapped arguments would still compile.
void CCloudLinkListener::OnUploadReportResult(int code, std::uint64_t caseId) {
    CCloudSide* side = Side();
    if (side == nullptr) {
        return;
    }
    // A failure ends here with a box: the orchestrator and the data list are not told, and the
    // badge stays as it is.
    if (code != 200) {
        side->Host().ShowFailureBox("studydesk_data_cloud_platform_upload_report_failed_msg");
        return;
    }
    if (CICloudOrchestrator* orchestrator = side->Orchestrator()) {
        orchestrator->OnUploadReportResult(caseId);
    }
    if (CIDataListDialog* dataList = side->DataList()) {
        dataList->OnUploadReportResult(caseId);
    }
    // Reached only after a successful upload, so the badge goes down once for each report
    // delivered.
    side->LowerBadge();
}

void CCloudLinkListener::OnDownloadReportProgress(std::uint64_t, int, int) {}

// Takes its arguments in the same order as OnUploadReportResult, but success concerns the
// orchestrator alone: neither the data list nor the badge changes.
void CCloudLinkListener::OnDownloadReportResult(int code, std::uint64_t caseId) {
    CCloudSide* side = Side();
    if (side == nullptr) {
        return;
    }
    if (code != 200) {
        side->Host().ShowFailureBox("studydesk_data_cloud_platform_download_report_failed_msg");
        return;
    }
    if (CICloudOrchestrator* orchestrator = side->Orchestrator()) {
        orchestrator->OnDownLoadReportResult(caseId);
    }
}

// The common end of the error callbacks below. It logs the cause, then tells the orchestrator and
// the transfer dialog, each if present. Without a CCloudSide even the log line is left out.
void CCloudLinkListener::TransferError(std::uint64_t caseId, const std::string& cause) {
    CCloudSide* side = Side();
    if (side == nullptr) {
        return;
    }
    // The cast matches %llu on platforms where a 64-bit integer is a plain unsigned long.
    QEL_LOG_WARN("transfer of case %llu stopped: %s", static_cast<unsigned long long>(caseId), cause.c_str());
    if (CICloudOrchestrator* orchestrator = side->Orchestrator()) {
        orchestrator->OnTransferError(caseId, cause);
    }
    if (CITransferDialog* transfer = side->TransferDialog()) {
        transfer->OnTransferError(caseId, cause);
    }
}

void CCloudLinkListener::OnFileError(std::uint64_t caseId) {
    TransferError(caseId, "file error");
}
// The code becomes part of the cause, so 500 reads "server message error 500" in the log and for
// both receivers.
void CCloudLinkListener::OnServerMsgError(std::uint64_t caseId, int code) {
    TransferError(caseId, "server message error " + std::to_string(code));
}
void CCloudLinkListener::OnServerFail(std::uint64_t caseId, int code) {
    TransferError(caseId, "server failure " + std::to_string(code));
}
void CCloudLinkListener::OnVerifyFileFail(std::uint64_t caseId) {
    TransferError(caseId, "file verification failed");
}
// Not treated as an error, so the transfer is not reported as stopped.
void CCloudLinkListener::OnTransferReserved(std::uint64_t) {}
// This and the next two keep a failed, a timed-out and a closed connection apart in the cause
// text; the handling is the same.
void CCloudLinkListener::OnTcpConnFail(std::uint64_t caseId) {
    TransferError(caseId, "connection failed");
}
void CCloudLinkListener::OnTcpTimeout(std::uint64_t caseId) {
    TransferError(caseId, "connection timed out");
}
void CCloudLinkListener::OnTcpConnClose(std::uint64_t caseId) {
    TransferError(caseId, "connection closed");
}
void CCloudLinkListener::OnCrcCheckFail(std::uint64_t caseId) {
    TransferError(caseId, "checksum failed");
}

} // namespace QEL::VY7::StudyDesk
