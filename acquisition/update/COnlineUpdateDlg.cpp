/*
 * Drives the update dialog around one COnlineUpdate and one worker thread. A button press raises
 * the run flag and starts RunCheck or RunDownload on the worker, whose reports return through the
 * sink methods and block it until the dialog's thread has handled them. HandleResult turns a
 * result code into the next state, and UpdateUI draws the texts and buttons from that state.
 * Because the worker may be waiting for this thread, it is joined through JoinWorker, which keeps
 * events running. The start-up takes the same path without a worker: CheckQuietly calls the check
 * directly and suppresses the message boxes.
 */
#include "acquisition/update/COnlineUpdateDlg.h"

#include "platform/langpack/CQelLangPack.h"
#include "foundation/uitoolkit/CUrlFileDownload.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace QEL::DAq::Update {

namespace {

using QEL::UI::CMessageBox;
using QEL::UI::MessageButtons;
using QEL::UI::MessageIcon;

QString Text(const char* key) {
    return QString::fromStdString(QEL::LANGPACK::Tr(key));
}

// Null means that the code has no fixed message here; HandleResult then closes the dialog without
// a box, so a new failure code needs a line here or its own case there.
const char* FailureKey(int code) {
    switch (code) {
        case kListNotDownloaded:
            return "daq_online_update_fail_download_updatelist";
        case kListCheckFailed:
            return "daq_online_update_fail_check_updatelist";
        case kListNotParsed:
            return "daq_online_update_fail_read_updatelist";
        case kListTreeRefused:
            return "daq_online_update_fail_parse_updatelist";
        case kUpdaterFailed:
            return "daq_online_update_fail_fatal";
        case kUpdaterNotStarted:
            return "daq_online_update_fail_start_process";
        case kNotWritable:
            return "daq_online_update_fail_user_cancel_install";
        default:
            return nullptr;
    }
}

} // namespace

// m_work is handed this dialog as its sink and a reference to m_runFlag. By declaration order
// m_runFlag is constructed after m_work, so the reference may be bound here but not read before
// the constructor body.
COnlineUpdateDlg::COnlineUpdateDlg(UpdateSettings settings, QWidget* parent)
    : QDialog(parent), m_loop(std::make_unique<QEL::UI::CQtMessageLoop>()),
      m_work(std::move(settings), *this, m_runFlag) {
    setObjectName(QStringLiteral("onlineUpdate"));
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    m_title->setFont(bold);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("info"));
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, static_cast<int>(COnlineUpdate::kProgressMax));
    m_progress->setTextVisible(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_first = new QPushButton(this);
    m_first->setObjectName(QStringLiteral("ok"));
    m_second = new QPushButton(this);
    m_second->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(m_first);
    buttons->addWidget(m_second);
    layout->addWidget(m_title);
    layout->addWidget(m_info);
    layout->addWidget(m_progress);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumSize(420, 180);
    // Receives the downloader's progress within a file; lParam runs 0..10000, the same range as
    // the bar, so it is shown unscaled. The window depends on m_loop and must outlive the worker
    // that sends to it.
    m_progressWindow =
        QEL::Win32::CreateWindowHandle(*m_loop,
                                       [this](QEL::Win32::HWND, QEL::Win32::UINT message, QEL::Win32::WPARAM,
                                              QEL::Win32::LPARAM lParam) -> QEL::Win32::LRESULT {
                                           if (message == QEL::Util::WM_URL_DOWNLOAD_PROGRESS) {
                                               m_progress->setValue(static_cast<int>(lParam));
                                               m_progress->repaint();
                                           }
                                           return 0;
                                       });
    m_work.SetProgressWindow(m_progressWindow);
    connect(m_first, &QPushButton::clicked, this, &COnlineUpdateDlg::OnOK);
    connect(m_second, &QPushButton::clicked, this, &COnlineUpdateDlg::OnCancel);
    UpdateUI();
}

COnlineUpdateDlg::~COnlineUpdateDlg() {
    // The order matters: clearing the flag asks the worker to stop, JoinWorker serves its last
    // reports while this object is still whole, and the window goes once nobody can send to it.
    m_runFlag.store(0);
    JoinWorker();
    QEL::Win32::DestroyWindow(m_progressWindow);
}

void COnlineUpdateDlg::JoinWorker() {
    // The worker may wait for this thread in one of its reports: serve them.
    while (m_working.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Past the loop the worker has made its last report, so join waits only for the thread to end.
    // With no thread started, or one already joined, there is nothing to do.
    if (m_worker.joinable())
        m_worker.join();
}

bool COnlineUpdateDlg::StartWorker(bool download) {
    // Assigning to a std::thread that is still joinable would terminate the program. A finished
    // run stays joinable until here, and a result can re-enable the button while its worker is
    // still returning from the report.
    JoinWorker();
    // Set before the thread exists: set afterwards, it could overwrite the false of a quick
    // worker, and JoinWorker would then wait for ever.
    m_working.store(true);
    try {
        m_worker = std::thread([this, download] {
            if (download)
                m_work.RunDownload();
            else
                m_work.RunCheck();
            m_working.store(false);
        });
    } catch (const std::system_error&) {
        // No thread is there to clear the flag, so it is cleared here; otherwise JoinWorker would
        // not return.
        m_working.store(false);
        return false;
    }
    return true;
}

void COnlineUpdateDlg::ShowUpdate() {
    // A dialog already on screen may have a run in progress, which the reset below would disturb.
    if (isVisible())
        return;
    JoinWorker();
    m_runFlag.store(0);
    // State 3 is kept, since the installed update takes effect only after a restart and should not
    // be offered again before it.
    if (m_work.GetState() != 3)
        m_work.SetState(0);
    UpdateUI();
    if (QWidget* frame = parentWidget())
        move(frame->geometry().center() - rect().center());
    show();
}

// Needs no worker: OnResult sees that it is on the dialog's thread and calls HandleResult
// directly, so the state is settled when RunCheck returns. A failed check leaves state 0 and gives
// false. The quiet branch does not redraw, hence the UpdateUI at the end.
bool COnlineUpdateDlg::CheckQuietly() {
    JoinWorker();
    m_quiet = true;
    m_runFlag.store(1);
    m_work.SetState(0);
    m_work.RunCheck();
    m_quiet = false;
    UpdateUI();
    return m_work.GetState() == 1;
}

// Redraws from the state alone, so it can be called after any state change. The first button's
// meaning follows the state too: OnOK reads the same value to choose between check and download.
void COnlineUpdateDlg::UpdateUI() {
    setWindowTitle(Text("daq_online_update_title"));
    const QString version = Text("daq_version");
    switch (m_work.GetState()) {
        case 0:
            m_title->setText(Text("daq_online_update_current_version") + QLatin1Char(' ') + version);
            m_info->clear();
            m_progress->hide();
            m_first->setEnabled(true);
            m_first->show();
            m_first->setText(Text("daq_online_update_check_update"));
            m_second->setText(Text("daq_online_update_cancel"));
            break;
        case 1:
            m_title->setText(Text("daq_online_update_latest_version") +
                             QString::fromStdString(m_latestVersion));
            m_info->setText(Text("daq_online_update_current_version") + version);
            m_progress->hide();
            m_first->setEnabled(true);
            m_first->show();
            m_first->setText(Text("daq_online_update_download_and_update"));
            m_second->setText(Text("daq_online_update_cancel"));
            break;
        // Title and info line are left alone here, because OnFileInfo writes the current file into
        // the info line during the download. The first button stays disabled as long as the worker
        // runs.
        case 2:
            m_progress->show();
            m_first->setEnabled(!m_working.load());
            m_first->show();
            m_first->setText(Text("daq_online_update_check_update"));
            m_second->setText(Text("daq_online_update_cancel"));
            break;
        default:
            m_title->setText(Text("daq_online_update_update_success"));
            m_info->setText(Text("daq_online_update_effect_restart"));
            m_progress->hide();
            m_first->setEnabled(false);
            m_first->hide();
            m_second->setText(Text("daq_online_update_close"));
            break;
    }
}

// The run flag is raised before the worker starts, as a cleared flag tells it to stop. If no
// thread can be started, the button stays enabled and the user can try again.
void COnlineUpdateDlg::OnOK() {
    switch (m_work.GetState()) {
        case 0:
            m_runFlag.store(1);
            // The texts may be set after the start without overwriting a result: the worker's
            // report is queued to this thread and handled only when control is back in the event
            // loop.
            if (StartWorker(false)) {
                m_first->setEnabled(false);
                m_title->setText(Text("daq_online_update_checking_update"));
            }
            break;
        case 1:
            m_runFlag.store(1);
            m_progress->setValue(0);
            m_progress->show();
            if (StartWorker(true))
                m_first->setEnabled(false);
            break;
        default:
            break;
    }
}

// Only a running download asks for confirmation; a check is abandoned at once. Clearing the flag
// does not wait for the worker, which is joined later by ShowUpdate, StartWorker or the
// destructor.
void COnlineUpdateDlg::OnCancel() {
    if (m_work.GetState() == 2 && m_working.load()) {
        if (CMessageBox::Show(this, "daq_online_update_abort_and_exit", "", MessageButtons::OkCancel,
                              MessageIcon::Warning) != QEL::UI::MessageAnswer::Ok)
            return;
    }
    m_runFlag.store(0);
    // Named with its class, because a plain reject() would come back here through the override and
    // recurse.
    QDialog::reject();
}

// Escape and the window's close button arrive here in Qt, so they get the same question and the
// same stop as the cancel button.
void COnlineUpdateDlg::reject() {
    OnCancel();
}

QString COnlineUpdateDlg::GetTitleText() const {
    return m_title->text();
}

QString COnlineUpdateDlg::GetInfoText() const {
    return m_info->text();
}

int COnlineUpdateDlg::GetProgress() const {
    return m_progress->value();
}

void COnlineUpdateDlg::OnFileInfo(int index, int count, const std::string& name) {
    QMetaObject::invokeMethod(
        this,
        [this, index, count, name] {
            // The name is filled in last, so a "%1" inside a file name is not taken for a
            // placeholder. Index 3 of 12 with "a.dll" gives "3/12     a.dll".
            m_info->setText(
                QStringLiteral("%1/%2     %3").arg(index).arg(count).arg(QString::fromStdString(name)));
        },
        Qt::BlockingQueuedConnection);
}

void COnlineUpdateDlg::OnProgress(unsigned position) {
    QMetaObject::invokeMethod(
        this,
        [this, position] {
            m_progress->setValue(static_cast<int>(position));
            // Paints at once instead of waiting for the next paint event.
            m_progress->repaint();
        },
        Qt::BlockingQueuedConnection);
}

void COnlineUpdateDlg::OnResult(int code, const std::string& text) {
    // During CheckQuietly the caller is already the dialog's thread; a blocking queued call to
    // itself would deadlock.
    if (QThread::currentThread() == thread()) {
        HandleResult(code, text);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, code, text] { HandleResult(code, text); }, Qt::BlockingQueuedConnection);
}

void COnlineUpdateDlg::Fail(const std::string& textKey, int /*code*/) {
    CMessageBox::Show(this, textKey, "daq_online_update_update_fail", MessageButtons::Ok,
                      MessageIcon::Warning);
}

// Runs on the dialog's thread. When a worker reported, it waits until this returns, message boxes
// included, and m_working is still true meanwhile.
void COnlineUpdateDlg::HandleResult(int code, const std::string& text) {
    if (m_quiet) {
        if (code == kVersionRead) {
            m_latestVersion = text;
            // The test is for a difference, ignoring case, not for a higher number: "1.2B" equals
            // "1.2b", while "1.1" and "1.3" both differ from "1.2" and lead to state 1.
            if (QString::fromStdString(text).compare(Text("daq_version"), Qt::CaseInsensitive) != 0)
                m_work.SetState(1);
        }
        return;
    }
    // Done before the boxes below open, so that a redraw or a button press meanwhile already finds
    // the dialog back at its start.
    if (code >= kNothingToDownload)
        m_work.SetState(0);
    switch (code) {
        case kUpdated:
            m_work.SetState(3);
            UpdateUI();
            return;
        case kVersionRead:
            m_latestVersion = text;
            if (QString::fromStdString(text).compare(Text("daq_version"), Qt::CaseInsensitive) != 0)
                m_work.SetState(1);
            else
                CMessageBox::Show(this, "daq_online_update_current_latest", "", MessageButtons::Ok,
                                  MessageIcon::Warning);
            UpdateUI();
            return;
        case kNothingToDownload:
            CMessageBox::Show(this, "daq_online_update_no_update_file", "", MessageButtons::Ok,
                              MessageIcon::Warning);
            break;
        // Shows no message and does not close the dialog; OnCancel, which clears the flag on the
        // user's behalf, closes it itself.
        case kStoppedByUser:
            UpdateUI();
            return;
        case kFileNotDownloaded:
            CMessageBox::ShowText(this, text, "daq_online_update_fail_download_file", MessageButtons::Ok,
                                  MessageIcon::Warning);
            break;
        case kFileWrong:
            m_title->setText(Text("daq_online_update_update_fail"));
            CMessageBox::ShowText(this, text, "daq_online_update_fail_check_file", MessageButtons::Ok,
                                  MessageIcon::Warning);
            break;
        default:
            if (const char* key = FailureKey(code))
                Fail(key, code);
            break;
    }
    // Reached by the cases that break: the dialog is redrawn for its next showing and closed.
    // QDialog::reject is called directly to pass by OnCancel and its question.
    UpdateUI();
    QDialog::reject();
}

// Opens the dialog with exec rather than ShowUpdate, which would reset the state 1 just found.
// Offered covers each end other than state 3, whether the user cancelled or the download failed.
StartupUpdate RunStartupUpdateStep(QWidget* parent, const UpdateSettings& settings) {
    COnlineUpdateDlg dialog(settings, parent);
    if (!dialog.CheckQuietly())
        return StartupUpdate::NoUpdate;
    dialog.exec();
    return dialog.GetState() == 3 ? StartupUpdate::Updated : StartupUpdate::Offered;
}

// The settings and frame count only at the first call; later calls show the existing dialog. The
// frame is also its Qt parent and deletes its children, so `dialog` must be released before the
// frame's QWidget part is destroyed.
void ShowOnlineUpdate(std::unique_ptr<COnlineUpdateDlg>& dialog, QWidget* frame,
                      const UpdateSettings& settings) {
    if (!dialog)
        dialog = std::make_unique<COnlineUpdateDlg>(settings, frame);
    dialog->ShowUpdate();
}

// Without an application path the settings come back with every field empty. caFile is not set in
// either case, which selects the system's certificate authorities.
UpdateSettings DefaultUpdateSettings() {
    UpdateSettings settings;
    if (const QEL::VY7::Common::CAppPath* path = QEL::VY7::Common::GetCommonAppPath()) {
        settings.listUrl = path->GetUpdateListUrl();
        settings.rootUrl = path->GetUpdateRootUrl();
        settings.programDir = path->GetAppDir();
        settings.downloadDir = path->GetDownloadDir();
        settings.tmpDir = path->GetTmpDir();
        settings.publicKeyFile = path->GetAppDir() / "update-key.pem";
        settings.updater = path->GetAppDir() / "Update";
    }
    return settings;
}

} // namespace QEL::DAq::Update
