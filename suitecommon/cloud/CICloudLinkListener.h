#pragma once
// What the owner of the cloud client hears: every reply of a request and
// every transfer event, always on the user-interface thread. Pointers handed
// to a slot are valid during the call only.

#include "cloudlink/CloudLink.h"

#include <cstdint>

namespace QEL::Cloud {

class CICloudLinkListener {
public:
    virtual ~CICloudLinkListener() = default;

    virtual void OnLogin(int code, const _CloudUser* user) = 0;
    virtual void OnLogout(int code) = 0;
    virtual void OnChangePassword(int code) = 0;
    virtual void OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count) = 0;
    virtual void OnGetSubOrgList(int code, const _CloudOrganization* list, unsigned int count) = 0;
    virtual void OnChangePatientInfo(int code, std::int64_t patientId) = 0;
    // The registration before an upload: the server's case id (0 on failure)
    // and the case's GUID (36 characters, no braces).
    virtual void OnGetCase(int code, std::uint64_t caseId, const char* guid) = 0;
    virtual void OnCancelUploadFile(int code, std::uint64_t caseId) = 0;
    virtual void OnUploadFileProgress(std::uint64_t caseId, int total, int sent) = 0;
    virtual void OnUploadFileResult(std::uint64_t caseId, int result) = 0;
    virtual void OnCancelDownloadFile(int code, std::uint64_t caseId) = 0;
    virtual void OnDownloadFileProgress(std::uint64_t caseId, int total, int received) = 0;
    virtual void OnDownloadFileResult(std::uint64_t caseId, int result) = 0;
    virtual void OnDeleteFile(int code, std::uint64_t caseId) = 0;
    // Never called: report transfers have no progress.
    virtual void OnUploadReportProgress(std::uint64_t caseId, int total, int sent) = 0;
    virtual void OnUploadReportResult(int code, std::uint64_t caseId) = 0;
    // Never called.
    virtual void OnDownloadReportProgress(std::uint64_t caseId, int total, int received) = 0;
    virtual void OnDownloadReportResult(int code, std::uint64_t caseId) = 0;
    // A transfer stopped: its local file cannot be opened, read or written.
    virtual void OnFileError(std::uint64_t caseId) = 0;
    virtual void OnServerMsgError(std::uint64_t caseId, int code) = 0;
    virtual void OnServerFail(std::uint64_t caseId, int code) = 0;
    virtual void OnVerifyFileFail(std::uint64_t caseId) = 0;
    // Never called.
    virtual void OnTransferReserved(std::uint64_t value) = 0;
    virtual void OnTcpConnFail(std::uint64_t caseId) = 0;
    virtual void OnTcpTimeout(std::uint64_t caseId) = 0;
    virtual void OnTcpConnClose(std::uint64_t caseId) = 0;
    virtual void OnCrcCheckFail(std::uint64_t caseId) = 0;
};

} // namespace QEL::Cloud
