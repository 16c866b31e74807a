#pragma once
// One site of the cloud on a real cloud: the cloud client (worker thread, the
// cloud library behind it, set up for the given service) and the transfer
// orchestrator on this thread's loop, with the listener that forwards the
// replies to the orchestrator as the data manager does.

#include "platform/win32/CQueueMessageLoop.h"
#include "suitecommon/cloud/CCloudLinkClient.h"
#include "suitecommon/cloud/CQELFileHandle.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace QEL::Tools::CloudTransfer {

struct CloudService {
    std::string base;     // https://HOST:PORT
    std::string caFile;   // may be empty: the system's CAs
    std::string fileHost; // the file service
    unsigned short filePort = 0;
    std::string serverKeyPem; // the file service's public key (PEM text); empty: the default
    std::string user;
    std::string password;
};

class CCloudSite : public QEL::Cloud::CICloudLinkListener {
public:
    CCloudSite(const QEL::Comm::CloudFolders& folders, const CloudService& service);
    ~CCloudSite() override;
    CCloudSite(const CCloudSite&) = delete;
    CCloudSite& operator=(const CCloudSite&) = delete;

    // Each waits for its outcome; false with Failure() telling why.
    bool Login();
    bool ListCases();
    // Packs the record of `file`, registers its case and uploads the archive.
    bool Upload(_CloudPatientFile& file);
    // Downloads the case, checks and unpacks it and registers the study.
    bool Download(const _CloudPatientFile& file);

    const std::string& Failure() const { return m_failure; }
    QEL::Comm::CQELFileHandle& Handle() { return *m_handle; }
    const _CloudUser& User() const { return m_client->GetUser(); }

    void OnLogin(int code, const _CloudUser* user) override;
    void OnLogout(int) override {}
    void OnChangePassword(int) override {}
    void OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count) override;
    void OnGetSubOrgList(int, const _CloudOrganization*, unsigned int) override {}
    void OnChangePatientInfo(int, std::int64_t) override {}
    void OnGetCase(int code, std::uint64_t caseId, const char* guid) override;
    void OnCancelUploadFile(int, std::uint64_t) override {}
    void OnUploadFileProgress(std::uint64_t, int, int) override {}
    void OnUploadFileResult(std::uint64_t caseId, int result) override;
    void OnCancelDownloadFile(int, std::uint64_t) override {}
    void OnDownloadFileProgress(std::uint64_t, int, int) override {}
    void OnDownloadFileResult(std::uint64_t caseId, int result) override;
    void OnDeleteFile(int, std::uint64_t) override {}
    void OnUploadReportProgress(std::uint64_t, int, int) override {}
    void OnUploadReportResult(int, std::uint64_t) override {}
    void OnDownloadReportProgress(std::uint64_t, int, int) override {}
    void OnDownloadReportResult(int, std::uint64_t) override {}
    void OnFileError(std::uint64_t) override { Fail("the transfer's local file failed"); }
    void OnServerMsgError(std::uint64_t, int code) override {
        Fail("file service error " + std::to_string(code));
    }
    void OnServerFail(std::uint64_t, int code) override {
        Fail("file service failure " + std::to_string(code));
    }
    void OnVerifyFileFail(std::uint64_t) override { Fail("the file service's check of the file failed"); }
    void OnTransferReserved(std::uint64_t) override {}
    void OnTcpConnFail(std::uint64_t) override { Fail("no connection to the file service"); }
    void OnTcpTimeout(std::uint64_t) override { Fail("the file service timed out"); }
    void OnTcpConnClose(std::uint64_t) override { Fail("the file service closed the connection"); }
    void OnCrcCheckFail(std::uint64_t) override { Fail("a file service frame failed its check"); }

private:
    void Fail(const std::string& why);
    // Pumps the loop until `done` or a failure; false on failure or timeout.
    bool PumpUntil(const std::function<bool()>& done);

    QEL::Win32::CQueueMessageLoop m_loop;
    QEL::Win32::HWND m_main = nullptr;
    std::map<QEL::Win32::UINT, QEL::Win32::WPARAM> m_heard;
    std::unique_ptr<QEL::Cloud::CCloudLinkClient> m_client;
    std::unique_ptr<QEL::Comm::CQELFileHandle> m_handle;
    std::wstring m_user;
    std::wstring m_password;
    std::optional<int> m_loginCode;
    std::optional<int> m_listCode;
    std::optional<int> m_uploadResult;
    std::string m_failure;
};

} // namespace QEL::Tools::CloudTransfer
