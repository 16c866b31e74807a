#pragma once
// The data manager's answer to the cloud client: each slot forwards to the
// orchestrator, the data list and the transfer dialog that exist, in that
// order, or runs a step of the cloud side. The cloud side is looked up on
// every call; without one (no main window) the event is dropped.

#include "studydesk/CCloudSide.h"
#include "suitecommon/cloud/CICloudLinkListener.h"

#include <functional>

namespace QEL::VY7::StudyDesk {

class CCloudLinkListener : public QEL::Cloud::CICloudLinkListener {
public:
    using SideFinder = std::function<CCloudSide*()>;
    explicit CCloudLinkListener(SideFinder finder = {}) : m_finder(std::move(finder)) {}
    void SetFinder(SideFinder finder) { m_finder = std::move(finder); }

    void OnLogin(int code, const _CloudUser* user) override;
    void OnLogout(int code) override;
    void OnChangePassword(int code) override;
    void OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count) override;
    void OnGetSubOrgList(int code, const _CloudOrganization* list, unsigned int count) override;
    void OnChangePatientInfo(int code, std::int64_t patientId) override;
    void OnGetCase(int code, std::uint64_t caseId, const char* guid) override;
    void OnCancelUploadFile(int code, std::uint64_t caseId) override;
    void OnUploadFileProgress(std::uint64_t caseId, int total, int sent) override;
    void OnUploadFileResult(std::uint64_t caseId, int result) override;
    void OnCancelDownloadFile(int code, std::uint64_t caseId) override;
    void OnDownloadFileProgress(std::uint64_t caseId, int total, int received) override;
    void OnDownloadFileResult(std::uint64_t caseId, int result) override;
    void OnDeleteFile(int code, std::uint64_t caseId) override;
    void OnUploadReportProgress(std::uint64_t caseId, int total, int sent) override;
    void OnUploadReportResult(int code, std::uint64_t caseId) override;
    void OnDownloadReportProgress(std::uint64_t caseId, int total, int received) override;
    void OnDownloadReportResult(int code, std::uint64_t caseId) override;
    void OnFileError(std::uint64_t caseId) override;
    void OnServerMsgError(std::uint64_t caseId, int code) override;
    void OnServerFail(std::uint64_t caseId, int code) override;
    void OnVerifyFileFail(std::uint64_t caseId) override;
    void OnTransferReserved(std::uint64_t value) override;
    void OnTcpConnFail(std::uint64_t caseId) override;
    void OnTcpTimeout(std::uint64_t caseId) override;
    void OnTcpConnClose(std::uint64_t caseId) override;
    void OnCrcCheckFail(std::uint64_t caseId) override;

private:
    CCloudSide* Side() const { return m_finder ? m_finder() : nullptr; }
    void TransferError(std::uint64_t caseId, const std::string& cause);

    SideFinder m_finder;
};

} // namespace QEL::VY7::StudyDesk
