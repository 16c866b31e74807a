/*
 * Takes an import from the choice of a folder to the final message. OnImport checks the input,
 * hides the dialog and starts a worker, which shares a CImportProgress with it and sends window
 * messages to m_hwnd. OnMessage handles those while the wait window's exec keeps OnImport waiting,
 * and closes that window at the end. The outcome is read once the worker is joined.
 */
#include "studydesk/CBrowseFolderDlg.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CWidgetHandle.h"
#include "studydesk/DeskIcons.h"
#include "studydesk/RecordFolderSearch.h"
#include "suitecommon/dialogs/CWaitDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace fs = std::filesystem;
using QEL::LANGPACK::Tr;
using QEL::UI::CMessageBox;
using QEL::UI::MessageAnswer;
using QEL::UI::MessageButtons;
using QEL::UI::MessageIcon;

namespace QEL::VY7::StudyDesk {

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

CBrowseFolderDlg::CBrowseFolderDlg(UI::CQtMessageLoop& loop, fs::path dataRoot, fs::path sysDB,
                                   QWidget* parent)
    : QDialog(parent), m_loop(loop), m_dataRoot(std::move(dataRoot)), m_sysDB(std::move(sysDB)) {
    auto* grid = new QGridLayout(this);
    m_label = new QLabel(this);
    m_copy = new QCheckBox(this);
    m_copy->setChecked(true);
    m_folder = new QLineEdit(this);
    m_folder->setMinimumWidth(320);
    m_browse = new QToolButton(this);
    m_browse->setText(QStringLiteral("..."));
    m_import = new QPushButton(this);
    m_import->setIcon(DeskIcon(DeskIconKind::Import));
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_copy, 0, 1, 1, 2);
    grid->addWidget(m_folder, 1, 0);
    grid->addWidget(m_browse, 1, 1);
    grid->addWidget(m_import, 1, 2);
    connect(m_import, &QPushButton::clicked, this, [this] { OnImport(); });
    // The clicked signal comes from the user alone, so the setChecked calls in this class never
    // raise the question in OnCopyClicked.
    connect(m_copy, &QCheckBox::clicked, this, [this](bool checked) { OnCopyClicked(checked); });
    connect(m_browse, &QToolButton::clicked, this, [this] { OnBrowse(); });
    m_hwnd = UI::CWidgetHandle::Attach(
        this, m_loop, [this](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
            return OnMessage(message, wParam, lParam);
        });
    UpdateUI();
}

CBrowseFolderDlg::~CBrowseFolderDlg() {
    // The handle goes first, so its last messages never reach a half-destroyed dialog.
    Win32::DestroyWindow(m_hwnd);
}

// Sets texts only, so a repeated call keeps the typed folder and the tick. The widgets must exist
// before it runs, which is why the constructor calls it last.
void CBrowseFolderDlg::UpdateUI() {
    setWindowTitle(Q(Tr("studydesk_data_import_dlg_title")));
    m_import->setText(Q(Tr("studydesk_data_import_dlg_import_btn")));
    m_copy->setText(Q(Tr("studydesk_data_import_dlg_data_copy_check")));
    m_copy->setToolTip(Q(Tr("studydesk_data_import_dlg_data_copy_check_tip")));
    m_label->setText(Q(Tr("studydesk_data_import_dlg_static")));
}

void CBrowseFolderDlg::OnCopyClicked(bool checked) {
    if (checked) {
        return;
    }
    // Unticking has to be confirmed: anything but OK puts the tick back.
    if (CMessageBox::Show(this, "studydesk_data_import_dlg_check_popup_message", "", MessageButtons::OkCancel,
                          MessageIcon::Information) != MessageAnswer::Ok) {
        m_copy->setChecked(true);
    }
}

void CBrowseFolderDlg::OnBrowse() {
    // A cancelled chooser returns an empty string, which leaves the typed folder as it was.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
    if (!folder.isEmpty()) {
        m_folder->setText(folder);
    }
}

// Each early return leaves the dialog open with its input, so the user can correct it. Once the
// dialog is hidden there is no way back to it: it ends with accept.
void CBrowseFolderDlg::OnImport() {
    // Trimming first makes a folder of blanks count as empty.
    const std::string text = m_folder->text().trimmed().toStdString();
    auto fail = [this](const char* key) {
        CMessageBox::Show(this, key, "", MessageButtons::Ok, MessageIcon::Warning);
    };
    if (text.empty()) {
        fail("studydesk_data_import_dlg_waring_empty_folder");
        return;
    }
    std::error_code error;
    const fs::path folder(text);
    // With the error_code overload a path that cannot be examined yields false instead of an
    // exception, so it gets the same warning as a missing folder or a plain file.
    if (!fs::is_directory(folder, error)) {
        fail("studydesk_data_import_dlg_waring_no_exist_folder");
        return;
    }
    ImportJob job;
    job.folders = FindRecordFolders(folder);
    if (job.folders.empty()) {
        fail("studydesk_data_import_dlg_waring_no_valid_file");
        return;
    }
    // Without the tick, destination keeps its default and the user is asked once more; cancelling
    // here has changed nothing yet.
    if (m_copy->isChecked()) {
        job.destination = m_dataRoot;
    } else if (CMessageBox::Show(this, "studydesk_data_import_dlg_waring_no_copy_data", "",
                                 MessageButtons::OkCancel, MessageIcon::Warning) != MessageAnswer::Ok) {
        return;
    }
    job.dialog = m_hwnd;
    job.sysDB = m_sysDB;
    job.waitingText = Tr("studydesk_data_import_dlg_waiting_message");

    // The dialog's window stays (hidden) until the worker's last message is in.
    hide();
    m_progress = std::make_shared<CImportProgress>();
    Common::CWaitDlg wait(1, parentWidget());
    // Set before the worker exists, so that its first message already finds the window to update.
    m_wait = &wait;
    CImportWorker worker(std::move(job), m_progress, m_importer);
    // A worker that is already done needs no wait window. If it ends just after this check, its
    // last message is handled inside exec and closes the window.
    if (!m_progress->GetOutcome()) {
        wait.exec();
    }
    // Joining comes before the outcome is read and before the locals go, so the worker no longer
    // runs when either happens.
    worker.Join();
    // The pointer refers to a local. Clearing it lets OnMessage ignore a message that is still
    // queued when the window is gone.
    m_wait = nullptr;
    for (const std::string& line : m_progress->TakeTexts()) {
        (void)line; // texts the wait window had no time for
    }
    m_lastOutcome = m_progress->GetOutcome();
    if (m_lastOutcome) {
        const bool allDone = m_lastOutcome->failed.empty();
        CMessageBox::ShowText(parentWidget(), FinalMessage(*m_lastOutcome), "", MessageButtons::Ok,
                              allDone ? MessageIcon::Information : MessageIcon::Warning);
    }
    accept();
}

// With 2 failures out of 5 the text ends in " (2 / 5)", followed by one line for each failed
// folder.
std::string CBrowseFolderDlg::FinalMessage(const CImportProgress::Outcome& outcome) {
    if (outcome.failed.empty()) {
        return Tr("studydesk_data_import_dlg_import_done");
    }
    std::string text = Tr("studydesk_data_import_dlg_import_failed");
    text += " (" + std::to_string(outcome.failed.size()) + " / " + std::to_string(outcome.total) + ")";
    for (const fs::path& folder : outcome.failed) {
        text += "\n" + folder.string();
    }
    return text;
}

// A wParam of 0 announces new progress texts, any other value the end of the work. Before the
// first import m_progress is null and the message is dropped.
Win32::LRESULT CBrowseFolderDlg::OnMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM) {
    if (message != WM_IMPORT_PROGRESS || !m_progress) {
        return 0;
    }
    if (wParam == 0) {
        // Takes all waiting texts and shows the last. If three have gathered, the third appears at
        // once and a later message that finds none changes nothing.
        const std::vector<std::string> texts = m_progress->TakeTexts();
        if (m_wait != nullptr && !texts.empty()) {
            m_wait->UpdateText(texts.back());
        }
    } else if (m_wait != nullptr) {
        m_wait->done(0);
    }
    return 0;
}

} // namespace QEL::VY7::StudyDesk
