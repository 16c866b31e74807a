/*
 * Declares two pairs of adapters, one pair for each cloud dialog. In a pair, the dialog adapter is
 * what the cloud side calls, and the host adapter is what the dialog calls back. Events run down
 * through the overrides into the dialog; requests run up to the orchestrator or the cloud side.
 * The dialog adapter owns both its host adapter and its dialog, but neither the orchestrator nor
 * the cloud side, which must live at least as long as the adapters that point to them.
 */
#pragma once
// SuiteCommon's cloud dialogs behind the cloud side's interfaces: the
// transfer dialog (CDownloadFilesDlg) and the data list (CVY7DataListDlg).
// Their requests go to the orchestrator and the cloud side; a transfer
// error's cause text becomes the row's failure through FailureOfCause.

#include "studydesk/CCloudSide.h"
#include "studydesk/CloudSideInterfaces.h"
#include "suitecommon/cloud/dialogs/CDownloadFilesDlg.h"
#include "suitecommon/cloud/dialogs/CVY7DataListDlg.h"

#include <QPointer>

#include <filesystem>
#include <memory>

namespace QEL::VY7::StudyDesk {

// The transfer rows' requests, to the orchestrator (none while there is none).
class CTransferHostAdapter : public Cloud::CITransferHost {
public:
    // The pointer is set once and not replaced later: an adapter built without an orchestrator
    // drops its requests for its whole life.
    explicit CTransferHostAdapter(CICloudOrchestrator* orchestrator) : m_orchestrator(orchestrator) {}
    std::vector<_CloudPatientFile> GetFilesVector() const override;
    void UploadFile(const _CloudPatientFile& file) override;
    void EndUploadFile(const _CloudPatientFile& file, int cancel) override;
    void DownloadFile(const _CloudPatientFile& file) override;
    void EndDownloadFile(const _CloudPatientFile& file, int cancel) override;

private:
    CICloudOrchestrator* m_orchestrator;
};

// Owns the transfer dialog together with the host that the dialog's rows call, and ends them in
// the order dialog, then host.
class CTransferDialogAdapter : public CITransferDialog {
public:
    CTransferDialogAdapter(const _CloudUser* user, CICloudOrchestrator* orchestrator,
                           const std::filesystem::path& sysDB, QWidget* parent);
    ~CTransferDialogAdapter() override;

    void SetCaseId(std::uint64_t caseId, const std::string& guid) override;
    void OnCaseRefused(const std::string& guid, int code) override;
    void SetUploadFileProgress(std::uint64_t caseId, int total, int done) override;
    void OnUploadFileResult(std::uint64_t caseId, int result) override;
    void OnDownLoadFileResult(std::uint64_t caseId, int result) override;
    void OnTransferError(std::uint64_t caseId, const std::string& cause) override;
    void AddOneUploadItem(const _CloudPatientFile& file, int startNow) override;
    void AddOneDownloadItem(const _CloudPatientFile& file, int startNow) override;
    void OnDownloadFileDecompressDone(const std::string& guid) override;
    void OnDecompressDone() override;
    void Show() override;

    // Null once the dialog has been destroyed. The adapter keeps the ownership, so a caller only
    // borrows the pointer.
    Cloud::CDownloadFilesDlg* Dialog() const { return m_dialog; }

private:
    // Has to stay declared above m_dialog: members are built in the order of their declaration,
    // and the dialog's constructor is given this object's address.
    CTransferHostAdapter m_host;
    // Becomes null by itself when something else, such as the parent widget, deletes the dialog. A
    // plain pointer would be left dangling and the null tests would not notice.
    QPointer<Cloud::CDownloadFilesDlg> m_dialog;
};

// The data list's requests: record transfers to the cloud side, reports and
// changed rows to the orchestrator, a new case list from the frame.
class CDataListHostAdapter : public Cloud::CICloudDataListHost {
public:
    CDataListHostAdapter(CCloudSide& side, CICloudOrchestrator* orchestrator)
        : m_side(side), m_orchestrator(orchestrator) {}
    // Goes to the cloud side and not straight to the orchestrator, because a record transfer also
    // needs a row in the transfer dialog; the side adds the row and shows the dialog.
    void UploadRequest(const _CloudPatientFile& file) override { m_side.OnUploadRequest(file); }
    void DownloadRequest(const _CloudPatientFile& file) override { m_side.OnDownloadRequest(file); }
    // A negative count is raised to 0 before the cast. Otherwise -1 would become a huge unsigned
    // number and show as a full badge where none belongs. Mode 0 sets the badge to the count.
    void PendingCount(int count) override { m_side.Badge(count < 0 ? 0u : static_cast<unsigned>(count), 0); }
    void UploadReport(const _CloudPatientFile& file) override;
    void DownloadReport(const _CloudPatientFile& file) override;
    // Only asks. The new rows arrive later with the case-list event, which then rebuilds the
    // dialog.
    void RefreshList() override { m_side.Host().RequestCaseList(); }
    void AddFile(const _CloudPatientFile& file) override;

private:
    CCloudSide& m_side;
    CICloudOrchestrator* m_orchestrator;
};

class CDataListAdapter : public CIDataListDialog {
public:
    CDataListAdapter(CCloudSide& side, const _CloudUser* user, CICloudOrchestrator* orchestrator,
                     const std::filesystem::path& sysDB, QWidget* parent);
    ~CDataListAdapter() override;

    void OnGetCaseId(std::uint64_t caseId, const std::string& guid) override;
    void OnGetCaseRefused(const std::string& guid) override;
    void OnUploadFileResult(std::uint64_t caseId) override;
    void OnUploadReportResult(std::uint64_t caseId) override;
    void ReBuildList(const std::vector<_CloudPatientFile>& files) override;
    void OnDownloadFileDecompressDone(const std::string& guid) override;
    void OnDecompressReportDone(const std::string& record) override;
    void Show() override;

    Cloud::CVY7DataListDlg* Dialog() const { return m_dialog; }

private:
    // Declared before m_dialog for the same reason as in CTransferDialogAdapter.
    CDataListHostAdapter m_host;
    QPointer<Cloud::CVY7DataListDlg> m_dialog;
};

} // namespace QEL::VY7::StudyDesk
