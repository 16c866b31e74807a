#pragma once
// What the data manager's cloud side talks to, as interfaces: the transfer
// orchestrator, the transfer dialog, the data list and the frame. The frame
// puts SuiteCommon's classes behind them; tests put fakes.

#include "cloudlink/CloudLink.h"
#include "studystore/entity/_ColodLoginUser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::StudyDesk {

class CICloudOrchestrator {
public:
    virtual ~CICloudOrchestrator() = default;
    virtual void OnGetCaseId(std::uint64_t caseId, const std::string& guid) = 0;
    virtual void OnUploadFileResult(std::uint64_t caseId, int result) = 0;
    virtual void OnDownLoadFileResult(std::uint64_t caseId, int result) = 0;
    virtual void OnUploadReportResult(std::uint64_t caseId) = 0;
    virtual void OnDownLoadReportResult(std::uint64_t caseId) = 0;
    // A transfer stopped on an error: rows keep their states.
    virtual void OnTransferError(std::uint64_t caseId, const std::string& cause) = 0;
    virtual void SetFilesVector(const _CloudPatientFile* files, int count) = 0;
    virtual std::vector<_CloudPatientFile> GetFilesVector() const = 0;
    // Logout: jobs ended, partial archives removed, rows keep their states.
    virtual void EndAllJobs() = 0;
    // What the transfer rows and the data list ask for.
    virtual void UploadFile(const _CloudPatientFile& file) = 0;
    virtual void EndUploadFile(const _CloudPatientFile& file, int cancel) = 0;
    virtual void DownloadFile(const _CloudPatientFile& file) = 0;
    virtual void EndDownloadFile(const _CloudPatientFile& file, int cancel) = 0;
    virtual void UploadReport(const _CloudPatientFile& file) = 0;
    virtual void DownloadReport(const _CloudPatientFile& file) = 0;
    virtual void AddFile(const _CloudPatientFile& file) = 0;
};

class CITransferDialog {
public:
    virtual ~CITransferDialog() = default;
    virtual void SetCaseId(std::uint64_t caseId, const std::string& guid) = 0;
    // A refused registration: the row stays to be uploaded, the cause is shown.
    virtual void OnCaseRefused(const std::string& guid, int code) = 0;
    virtual void SetUploadFileProgress(std::uint64_t caseId, int total, int done) = 0;
    virtual void OnUploadFileResult(std::uint64_t caseId, int result) = 0;
    virtual void OnDownLoadFileResult(std::uint64_t caseId, int result) = 0;
    // The row shows the cause and can be started again.
    virtual void OnTransferError(std::uint64_t caseId, const std::string& cause) = 0;
    virtual void AddOneUploadItem(const _CloudPatientFile& file, int startNow) = 0;
    virtual void AddOneDownloadItem(const _CloudPatientFile& file, int startNow) = 0;
    virtual void OnDownloadFileDecompressDone(const std::string& guid) = 0;
    virtual void OnDecompressDone() = 0;
    virtual void Show() = 0;
};

class CIDataListDialog {
public:
    virtual ~CIDataListDialog() = default;
    virtual void OnGetCaseId(std::uint64_t caseId, const std::string& guid) = 0;
    // A refused registration: the row stays to be uploaded.
    virtual void OnGetCaseRefused(const std::string& guid) = 0;
    virtual void OnUploadFileResult(std::uint64_t caseId) = 0;
    virtual void OnUploadReportResult(std::uint64_t caseId) = 0;
    virtual void ReBuildList(const std::vector<_CloudPatientFile>& files) = 0;
    virtual void OnDownloadFileDecompressDone(const std::string& guid) = 0;
    virtual void OnDecompressReportDone(const std::string& record) = 0;
    virtual void Show() = 0;
};

// The frame's part: boxes, the ribbon, the cloud client and the makers of
// the objects above.
class CICloudDeskHost {
public:
    virtual ~CICloudDeskHost() = default;
    // A box with the text of the key, the empty key's caption, exclamation.
    virtual void ShowFailureBox(const std::string& key) = 0;
    // A plain box with a literal text.
    virtual void ShowTextBox(const std::string& text) = 0;
    virtual void RefreshLoginElement(bool loggedIn, int role) = 0;
    virtual void SetBadgeText(const std::string& text) = 0;
    // The bookkeeping class's login call (the password is handed over once).
    virtual void RecordLogin(const DAL::_ColodLoginUser& login) = 0;
    virtual void RequestCaseList() = 0;
    virtual void CloudLogout() = 0;
    virtual std::unique_ptr<CICloudOrchestrator> CreateOrchestrator(const _CloudUser* user) = 0;
    // Null while the dialog is not written yet or cannot be made.
    virtual std::unique_ptr<CITransferDialog> CreateTransferDialog(const _CloudUser* user,
                                                                   CICloudOrchestrator* orchestrator) = 0;
    virtual std::unique_ptr<CIDataListDialog> CreateDataListDialog(const _CloudUser* user,
                                                                   CICloudOrchestrator* orchestrator) = 0;
};

} // namespace QEL::VY7::StudyDesk
