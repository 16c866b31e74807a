/*
 * Passes calls both ways between the cloud dialogs and the objects behind them. A dialog's request
 * enters a host adapter and goes on to the orchestrator, or is dropped when that pointer is null.
 * An event from the cloud side enters a dialog adapter and goes on to the dialog, or is dropped
 * once the dialog no longer exists. Each dialog adapter creates its dialog with the address of its
 * own host adapter, so the dialog has to be gone before the adapter's members are.
 */
#include "studydesk/CloudDialogAdapters.h"

namespace QEL::VY7::StudyDesk {

namespace {

// A dialog that is already open may lie behind other windows, where show() alone changes nothing.
// raise() puts it on top and activateWindow() asks for the keyboard focus. The window must be
// shown first, since a hidden one cannot become active.
void ShowWindow(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// With no orchestrator the rows get an empty vector, the same answer as for a list without files,
// so the dialog needs no case of its own for it.
std::vector<_CloudPatientFile> CTransferHostAdapter::GetFilesVector() const {
    return m_orchestrator != nullptr ? m_orchestrator->GetFilesVector() : std::vector<_CloudPatientFile>{};
}

void CTransferHostAdapter::UploadFile(const _CloudPatientFile& file) {
    if (m_orchestrator != nullptr) {
        m_orchestrator->UploadFile(file);
    }
}

void CTransferHostAdapter::EndUploadFile(const _CloudPatientFile& file, int cancel) {
    if (m_orchestrator != nullptr) {
        m_orchestrator->EndUploadFile(file, cancel);
    }
}

void CTransferHostAdapter::DownloadFile(const _CloudPatientFile& file) {
    if (m_orchestrator != nullptr) {
        m_orchestrator->DownloadFile(file);
    }
}

void CTransferHostAdapter::EndDownloadFile(const _CloudPatientFile& file, int cancel) {
    if (m_orchestrator != nullptr) {
        m_orchestrator->EndDownloadFile(file, cancel);
    }
}

// The dialog is created here but not shown; Show() does that. A parent widget also owns the dialog
// in Qt's sense and may delete it before this adapter goes, which is why the methods below test
// m_dialog before each use.
CTransferDialogAdapter::CTransferDialogAdapter(const _CloudUser* user, CICloudOrchestrator* orchestrator,
                                               const std::filesystem::path& sysDB, QWidget* parent)
    : m_host(orchestrator), m_dialog(new Cloud::CDownloadFilesDlg(user, &m_host, sysDB, parent)) {}

// If a parent has already deleted the dialog, data() is null and the delete does nothing, so the
// dialog is not destroyed twice.
CTransferDialogAdapter::~CTransferDialogAdapter() {
    // The dialog's rows call the host adapter: they go first.
    delete m_dialog.data();
}

void CTransferDialogAdapter::SetCaseId(std::uint64_t caseId, const std::string& guid) {
    if (m_dialog) {
        m_dialog->SetCaseId(caseId, guid);
    }
}

// The dialog's call takes the guid alone, so the refusal code ends here.
void CTransferDialogAdapter::OnCaseRefused(const std::string& guid, int) {
    if (m_dialog) {
        m_dialog->OnCaseRefused(guid);
    }
}

void CTransferDialogAdapter::SetUploadFileProgress(std::uint64_t caseId, int total, int done) {
    if (m_dialog) {
        m_dialog->SetUploadFileProgress(caseId, total, done);
    }
}

void CTransferDialogAdapter::OnUploadFileResult(std::uint64_t caseId, int result) {
    if (m_dialog) {
        m_dialog->OnUploadFileResult(caseId, result);
    }
}

void CTransferDialogAdapter::OnDownLoadFileResult(std::uint64_t caseId, int result) {
    if (m_dialog) {
        m_dialog->OnDownLoadFileResult(caseId, result);
    }
}

// The interface brings the cause as text, while the dialog takes the value that FailureOfCause
// derives from it. A reworded cause on the sending side can therefore change the failure a row
// shows.
void CTransferDialogAdapter::OnTransferError(std::uint64_t caseId, const std::string& cause) {
    if (m_dialog) {
        m_dialog->OnTransferError(caseId, Cloud::FailureOfCause(cause));
    }
}

void CTransferDialogAdapter::AddOneUploadItem(const _CloudPatientFile& file, int startNow) {
    if (m_dialog) {
        m_dialog->AddOneUploadItem(file, startNow);
    }
}

void CTransferDialogAdapter::AddOneDownloadItem(const _CloudPatientFile& file, int startNow) {
    if (m_dialog) {
        m_dialog->AddOneDownloadItem(file, startNow);
    }
}

void CTransferDialogAdapter::OnDownloadFileDecompressDone(const std::string& guid) {
    if (m_dialog) {
        m_dialog->OnDownloadFileDecompressDone(guid);
    }
}

void CTransferDialogAdapter::OnDecompressDone() {
    if (m_dialog) {
        m_dialog->OnDecompressDone();
    }
}

// The QPointer turns into a plain pointer here, null when the dialog is gone, and ShowWindow
// checks for that.
void CTransferDialogAdapter::Show() {
    ShowWindow(m_dialog);
}

void CDataListHostAdapter::UploadReport(const _CloudPatientFile& file) {
    if (m_orchestrator != nullptr) {
        m_orchestrator->UploadReport(file);
    }
}

void CDataListHostAdapter::DownloadReport(const _CloudPatientFile& file) {
    if (m_orchestrator != nullptr) {
        m_orchestrator->DownloadReport(file);
    }
}

void CDataListHostAdapter::AddFile(const _CloudPatientFile& file) {
    if (m_orchestrator != nullptr) {
        m_orchestrator->AddFile(file);
    }
}

// The host adapter keeps a reference to the cloud side and passes the dialog's requests to it, so
// the side has to outlive this adapter.
CDataListAdapter::CDataListAdapter(CCloudSide& side, const _CloudUser* user,
                                   CICloudOrchestrator* orchestrator, const std::filesystem::path& sysDB,
                                   QWidget* parent)
    : m_host(side, orchestrator), m_dialog(new Cloud::CVY7DataListDlg(&m_host, user, sysDB, parent)) {}

// Deleted by hand for the same reason as the transfer dialog: its host is a member of this object.
CDataListAdapter::~CDataListAdapter() {
    delete m_dialog.data();
}

void CDataListAdapter::OnGetCaseId(std::uint64_t caseId, const std::string& guid) {
    if (m_dialog) {
        m_dialog->OnGetCaseId(caseId, guid);
    }
}

void CDataListAdapter::OnGetCaseRefused(const std::string& guid) {
    if (m_dialog) {
        m_dialog->OnGetCaseRefused(guid);
    }
}

// There is no result argument because the cloud side reports only successful uploads to the list.
// The transfer dialog hears of both outcomes.
void CDataListAdapter::OnUploadFileResult(std::uint64_t caseId) {
    if (m_dialog) {
        m_dialog->OnUploadFileResult(caseId);
    }
}

void CDataListAdapter::OnUploadReportResult(std::uint64_t caseId) {
    if (m_dialog) {
        m_dialog->OnUploadReportResult(caseId);
    }
}

void CDataListAdapter::ReBuildList(const std::vector<_CloudPatientFile>& files) {
    if (m_dialog) {
        m_dialog->ReBuildList(files);
    }
}

void CDataListAdapter::OnDownloadFileDecompressDone(const std::string& guid) {
    if (m_dialog) {
        m_dialog->OnDownloadFileDecompressDone(guid);
    }
}

void CDataListAdapter::OnDecompressReportDone(const std::string& record) {
    if (m_dialog) {
        m_dialog->OnDecompressReportDone(record);
    }
}

void CDataListAdapter::Show() {
    ShowWindow(m_dialog);
}

} // namespace QEL::VY7::StudyDesk
