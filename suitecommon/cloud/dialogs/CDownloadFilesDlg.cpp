/*
 * Shows cloud transfers as rows with a progress bar and a start or pause button, next to a tab of
 * past transfers. On opening, the dialog joins the host's files, the local patients and the
 * database's transfer records, and restores a row where RestoreRowFor asks for one. A row's button
 * sends its record to the host, which does the transfer. Progress and results come back through
 * the dialog by case id or GUID and are passed to the list box, and the record tab is rebuilt when
 * an upload result or a finished unpacking arrives.
 */
#include "suitecommon/cloud/dialogs/CDownloadFilesDlg.h"

#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/cloud/CQELFileHandle.h"
#include "suitecommon/cloud/dialogs/CMyListBox.h"
#include "suitecommon/cloud/dialogs/CMyRecordListBox.h"
#include "suitecommon/cloud/dialogs/CloudDialogRules.h"
#include "suitecommon/controls/CMyPngButton.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <set>

namespace QEL::Cloud {

using namespace Dialogs;
using QEL::VY7::Common::CMyPngButton;
using QEL::VY7::Common::QTr;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;

namespace {

constexpr int kRowWidth = 840;
constexpr int kRowHeight = 48;
constexpr QRect kIconCell(3, 3, 30, 42);
constexpr QRect kBar(400, 9, 192, 12);
constexpr QPoint kButtonAt(674, 10);
constexpr int kLook = 28;

// Reads each wchar_t as one UTF-32 code point, which requires a four-byte wchar_t. The capacity
// limit ends the loop for a text that fills its array without a terminator.
QString FromWide(const wchar_t* text, std::size_t capacity) {
    QString out;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(text + i), 1);
    return out;
}

// strnlen keeps the read inside the array when the GUID fills it without a terminator.
std::string GuidOf(const _CloudPatientFile& file) {
    return std::string(file.guid, strnlen(file.guid, sizeof file.guid));
}

// Makes GUIDs stored with and without braces compare equal: "{AB}" becomes "AB", and "AB" stays.
// The size test also keeps front() and back() from being called on an empty string.
std::string Bare(const std::string& guid) {
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}')
        return guid.substr(1, guid.size() - 2);
    return guid;
}

// No user gives 0, a role for which the rows' start and stop methods do nothing.
int Role(const _CloudUser* user) {
    return user != nullptr ? static_cast<int>(user->type) : 0;
}

// The button's four looks side by side: a start triangle or pause bars.
QImage ButtonPicture(bool running) {
    QImage image(kLook * 4, kLook, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor looks[4] = {QColor(0x2E, 0x7D, 0x32), QColor(0x43, 0xA0, 0x47), QColor(0x1B, 0x5E, 0x20),
                             QColor(0x9E, 0x9E, 0x9E)};
    // Each look is a square of 28 pixels, so look 2 is drawn from x = 56.
    for (int look = 0; look < 4; ++look) {
        const int x = look * kLook;
        p.setPen(Qt::NoPen);
        p.setBrush(looks[look]);
        p.drawEllipse(QRect(x + 1, 1, kLook - 2, kLook - 2));
        p.setBrush(Qt::white);
        if (running) {
            p.drawRect(x + 9, 8, 4, 12);
            p.drawRect(x + 15, 8, 4, 12);
        } else {
            QPainterPath path;
            path.moveTo(x + 11, 8);
            path.lineTo(x + 20, 14);
            path.lineTo(x + 11, 20);
            path.closeSubpath();
            p.drawPath(path);
        }
    }
    return image;
}

} // namespace

const char* FailureKey(TransferFailure failure) {
    switch (failure) {
        case TransferFailure::FileError:
            return "cloud_platform_listbox_item_failed_file_error";
        case TransferFailure::ServerRefused:
            return "cloud_platform_listbox_item_failed_server_refused";
        case TransferFailure::ConnectionFailed:
            return "cloud_platform_listbox_item_failed_connection";
        case TransferFailure::TimedOut:
            return "cloud_platform_listbox_item_failed_timeout";
        case TransferFailure::CrcFailed:
            return "cloud_platform_listbox_item_failed_crc";
        // The plain failure, like a value outside the cases, leaves the switch and gets the
        // general text.
        case TransferFailure::Failed:
            break;
    }
    return "cloud_platform_listbox_item_failed";
}

TransferFailure FailureOfCause(const std::string& cause) {
    // rfind with position 0 can match only at the start, so this is a case-sensitive prefix test.
    const auto starts = [&](const char* prefix) { return cause.rfind(prefix, 0) == 0; };
    if (starts("file"))
        return TransferFailure::FileError;
    if (starts("server"))
        return TransferFailure::ServerRefused;
    // Must be tested before the shorter "connection", which is a prefix of it; in the other order
    // a timeout would be reported as a failed connection.
    if (starts("connection timed out"))
        return TransferFailure::TimedOut;
    if (starts("connection"))
        return TransferFailure::ConnectionFailed;
    if (starts("checksum") || starts("crc"))
        return TransferFailure::CrcFailed;
    return TransferFailure::Failed;
}

// ---- a transfer row ----

CChildFileDlg::CChildFileDlg(const _CloudUser* user, CITransferHost* host, int optType, QWidget* parent)
    : QWidget(parent), m_user(user), m_host(host), m_optType(optType), m_timer(new QTimer(this)),
      m_button(new CMyPngButton(this)) {
    // The painting and the button use fixed coordinates, so the row has one fixed size.
    setFixedSize(kRowWidth, kRowHeight);
    // Sets the period only; the timer starts with SetCaseId or SetRunning.
    m_timer->setInterval(kTimerMs);
    m_timer->setObjectName(QString::number(kTimerId));
    connect(m_timer, &QTimer::timeout, this, &CChildFileDlg::OnTimer);
    m_button->setObjectName(QString::number(kButtonId));
    m_button->move(kButtonAt);
    m_button->SetButtonImage(ButtonPicture(false));
    connect(m_button, &QAbstractButton::clicked, this, &CChildFileDlg::OnButton);
    m_progressText = QTr("cloud_platform_listbox_item_pausing");
}

// Starts from the byte count saved in the record, so a restored row shows how far its transfer had
// come.
void CChildFileDlg::SetItemData(const _CloudPatientFile& record) {
    m_record = record;
    SetPos(record.size, record.save);
}

// The id goes into the stored record because that record is what later start and stop requests
// hand to the host.
void CChildFileDlg::SetCaseId(std::uint64_t caseId) {
    m_record.caseId = caseId;
    m_timer->start();
}

void CChildFileDlg::SetProgressInfo(const QString& text) {
    m_progressText = text;
    update();
}

// Does not repaint: while the timer runs, its next tick shows the new position. A negative count
// is saved as 0, as it would wrap to a huge number in the unsigned field.
void CChildFileDlg::SetPos(std::int64_t total, std::int64_t sent) {
    m_total = total;
    m_current = sent;
    m_record.save = static_cast<std::uint32_t>(std::max<std::int64_t>(sent, 0));
    m_fraction = ProgressFraction(total, sent);
}

void CChildFileDlg::OnButton() {
    if (m_optType == 0)
        m_running ? StopUploadFile() : StartUploadFile();
    else
        m_running ? StopDownloadFile() : StartDownloadFile();
}

// Keeps the flag, the button picture and the timer in step. Callers set their text beforehand, so
// the repaint at the end shows it.
void CChildFileDlg::SetRunning(bool running) {
    m_running = running;
    m_button->SetButtonImage(ButtonPicture(running));
    if (running)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

// Works for role 1 with a host and is silent otherwise. The waiting text stands until the first
// timer tick replaces it with byte counts.
void CChildFileDlg::StartUploadFile() {
    if (m_host == nullptr || Role(m_user) != 1)
        return;
    m_progressText = QTr("cloud_platform_listbox_item_waiting_uploading");
    m_host->UploadFile(m_record);
    SetRunning(true);
}

void CChildFileDlg::StopUploadFile() {
    if (m_host == nullptr || Role(m_user) != 1)
        return;
    // Stays visible because SetRunning(false) stops the timer, whose ticks would overwrite it.
    m_progressText = QTr("cloud_platform_listbox_item_pausing");
    m_host->EndUploadFile(m_record, 0);
    SetRunning(false);
}

// Downloading is open to roles 1 and 2, while uploading needs role 1.
void CChildFileDlg::StartDownloadFile() {
    if (m_host == nullptr || (Role(m_user) != 1 && Role(m_user) != 2))
        return;
    m_progressText = QTr("cloud_platform_listbox_item_waiting_downloading");
    m_host->DownloadFile(m_record);
    SetRunning(true);
}

void CChildFileDlg::StopDownloadFile() {
    if (m_host == nullptr || (Role(m_user) != 1 && Role(m_user) != 2))
        return;
    m_progressText = QTr("cloud_platform_listbox_item_pausing");
    m_host->EndDownloadFile(m_record, 0);
    SetRunning(false);
}

// The timer has to stop first, or its next tick would replace the text with byte counts. The
// running flag and the button are left as they were, since the archive still has to be checked and
// unpacked.
void CChildFileDlg::OnDownloadDone() {
    m_timer->stop();
    SetProgressInfo(QTr("cloud_platform_listbox_item_waiting_verification"));
}

// Stopping also stops the timer, so the reason stays on the row, and the button shows the start
// triangle again for another try.
void CChildFileDlg::OnFailed(TransferFailure failure) {
    m_progressText = QTr(FailureKey(failure));
    SetRunning(false);
}

void CChildFileDlg::OnTimer() {
    // Negative counts are raised to 0 before the cast; -1 would otherwise read as
    // 18446744073709551615 bytes.
    SetProgressInfo(QString::fromStdString(
        TurnByteToStr(static_cast<std::uint64_t>(std::max<std::int64_t>(m_current, 0))) + "/" +
        TurnByteToStr(static_cast<std::uint64_t>(std::max<std::int64_t>(m_total, 0)))));
}

// Clears the hover mark on deselection because leaveEvent ignores a selected row: enter, click and
// leave would otherwise keep the mark, and the row would look hovered once deselected.
void CChildFileDlg::SetItemCheck(bool selected) {
    m_selected = selected;
    if (!selected)
        m_hover = false;
    update();
}

void CChildFileDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The row marks itself before the signal, so a receiver of Clicked already finds it selected.
    SetItemCheck(true);
    Q_EMIT Clicked(m_index);
}

void CChildFileDlg::enterEvent(QEnterEvent*) {
    if (!m_selected) {
        m_hover = true;
        update();
    }
}

void CChildFileDlg::leaveEvent(QEvent*) {
    if (!m_selected) {
        m_hover = false;
        update();
    }
}

void CChildFileDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_selected ? QColor(0xCC, 0xE4, 0xF7)
                       : m_hover  ? QColor(0xE5, 0xF1, 0xFB)
                                  : QColor(0xF4, 0xF6, 0xF8));
    p.setPen(QColor(0xD0, 0xD4, 0xDA));
    p.drawLine(0, height() - 1, width(), height() - 1);
    p.fillRect(kIconCell.adjusted(2, 6, -2, -6),
               m_optType == 0 ? QColor(0x1E, 0x88, 0xE5) : QColor(0x00, 0x80, 0x80));
    p.setPen(Qt::black);
    p.drawText(kIconCell.left() + 38, kIconCell.top() + 5, 340, 18, Qt::AlignLeft | Qt::AlignVCenter, m_name);
    p.drawText(kIconCell.left() + 38, kIconCell.top() + 24, 340, 18, Qt::AlignLeft | Qt::AlignVCenter,
               m_info);
    p.setPen(QColor(0x90, 0x98, 0xA0));
    p.setBrush(Qt::white);
    p.drawRect(kBar);
    const int inset = 2;
    // The bar is 192 wide and the inset takes 2 on each side, which leaves 188 pixels: a fraction
    // of 0.5 fills 94.
    const int fill = static_cast<int>(m_fraction * static_cast<float>(kBar.width() - 2 * inset));
    // drawRect puts its outline one pixel past the given height, so the + 1 keeps the gap below
    // the fill equal to the one above.
    p.fillRect(kBar.left() + inset, kBar.top() + inset, fill, kBar.height() - 2 * inset + 1,
               QColor(0x43, 0xA0, 0x47));
    p.setPen(Qt::black);
    p.drawText(kBar.left() + 2, kBar.bottom() + 2, 260, 18, Qt::AlignLeft | Qt::AlignVCenter, m_progressText);
}

// ---- the dialog ----

CDownloadFilesDlg::CDownloadFilesDlg(const _CloudUser* user, CITransferHost* host,
                                     std::filesystem::path sysDB, QWidget* parent)
    : QDialog(parent), m_user(user), m_host(host), m_sysDB(std::move(sysDB)), m_tabs(new QTabWidget(this)),
      m_list(new CMyListBox(user, host)), m_records(new CMyRecordListBox(user, m_sysDB)) {
    // The initializer list builds m_records from m_sysDB, not from the parameter already moved
    // from, so m_sysDB must be declared before m_records in the class.
    resize(870, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // The pages were created without a parent; addTab passes them to the tab widget, which owns
    // them from then on. The empty titles are filled in by UpdateUI.
    m_tabs->addTab(m_list, QString());
    m_tabs->addTab(m_records, QString());
    QFont bold = m_tabs->tabBar()->font();
    bold.setBold(true);
    m_tabs->tabBar()->setFont(bold);
    InitDownloadList();
    OnRebuildListBox();
    UpdateUI();
    m_tabs->setCurrentIndex(0);
}

CDownloadFilesDlg::~CDownloadFilesDlg() = default;

void CDownloadFilesDlg::UpdateUI() {
    setWindowTitle(QTr("cloud_platform_operation_progress_and_record_dlg_title"));
    // Role 1 gets the upload titles; another role, or no user, gets the download ones.
    const bool uploads = Role(m_user) == 1;
    m_tabs->setTabText(0,
                       QTr(uploads ? "cloud_platform_operation_progress_and_record_dlg_tab_data_upload"
                                   : "cloud_platform_operation_progress_and_record_dlg_tab_data_download"));
    m_tabs->setTabText(
        1, QTr(uploads ? "cloud_platform_operation_progress_and_record_dlg_tab_data_upload_record"
                       : "cloud_platform_operation_progress_and_record_dlg_tab_data_download_record"));
    m_records->UpdateUI();
}

// Gathers the candidates first, the host's files and then the local patients missing from them,
// and only then decides for each whether it gets a row. If the database cannot be opened, the
// host's files alone are considered.
void CDownloadFilesDlg::InitDownloadList() {
    m_files.clear();
    if (m_host != nullptr)
        m_files = m_host->GetFilesVector();

    std::vector<QEL::VY7::Entity::Patient> patients;
    {
        CPatientDao dao;
        if (dao.Open(m_sysDB))
            dao.GetAllPatient(patients);
    }
    std::set<std::string> local;
    // Taken by value because the GUID is stripped of its braces here, before it is compared and
    // copied into a file record.
    for (auto patient : patients) {
        patient.GUID = Bare(patient.GUID);
        local.insert(patient.GUID);
        // A negative index means the host has no file of this study, so a record is made from the
        // patient; a study unknown to the host can then still get a row.
        if (FindRowByGuid(m_files, patient.GUID) < 0) {
            _CloudPatientFile file;
            QEL::Comm::CQELFileHandle::MakeCloudFileFromPatient(file, patient, m_user);
            m_files.push_back(file);
        }
    }
    std::vector<_CloudUpAndDownRecord> uploads;
    std::vector<_CloudUpAndDownRecord> downloads;
    {
        CCloudPatientFileDao rows;
        if (rows.Open(m_sysDB)) {
            rows.GetUploadRecords(uploads, -1);
            rows.GetDownloadRecords(downloads, -1);
        }
    }
    // Braces are stripped on the database side only, so the GUID searched for must already be
    // without them.
    const auto find = [](const std::vector<_CloudUpAndDownRecord>& rows, const std::string& guid) {
        return std::find_if(rows.begin(), rows.end(),
                            [&](const _CloudUpAndDownRecord& row) { return Bare(row.guid) == guid; });
    };
    for (const auto& file : m_files) {
        const std::string guid = GuidOf(file);
        // Stays empty when there is no download record, which differs from a record in state 0, a
        // study still to be downloaded.
        std::optional<int> downloadState;
        if (auto it = find(downloads, guid); it != downloads.end())
            downloadState = it->state;
        switch (RestoreRowFor(Role(m_user), file.status, find(uploads, guid) != uploads.end(),
                              local.count(guid) != 0, downloadState)) {
            case RestoredRow::Upload:
                // Restored rows are added with start 0, so opening the dialog starts no transfer
                // by itself.
                AddOneUploadItem(file, 0);
                break;
            case RestoredRow::Download:
                AddOneDownloadItem(file, 0);
                break;
            case RestoredRow::None:
                break;
        }
    }
}

int CDownloadFilesDlg::AddOneUploadItem(const _CloudPatientFile& file, int start) {
    return AddItem(file, 0, start);
}

int CDownloadFilesDlg::AddOneDownloadItem(const _CloudPatientFile& file, int start) {
    return AddItem(file, 1, start);
}

// Returns the row's index, or -1 when the list gives none. The dialog also switches to the
// transfer tab, so a newly added row comes into view.
int CDownloadFilesDlg::AddItem(const _CloudPatientFile& file, int optType, int start) {
    const int index = m_list->AddItem(FromWide(file.patient.name, std::size(file.patient.name)),
                                      QString::fromStdString(CloudDeviceName(file.modelCode)), file, optType);
    if (index < 0)
        return -1;
    // Presses the row's button as a user would, so the role checks apply. The button toggles, so
    // the row must not be running yet.
    if (start != 0)
        m_list->Row(index)->OnButton();
    m_tabs->setCurrentIndex(0);
    return index;
}

int CDownloadFilesDlg::RowCount() const {
    return m_list->RowCount();
}

CChildFileDlg* CDownloadFilesDlg::Row(int index) const {
    return m_list->Row(index);
}

int CDownloadFilesDlg::GetSelected() const {
    return m_list->GetSelected();
}

void CDownloadFilesDlg::OnRowClicked(int index) {
    m_list->OnRowClicked(index);
}

QWidget* CDownloadFilesDlg::GetPopup() const {
    return m_list->GetPopup();
}

QTreeWidget* CDownloadFilesDlg::GetRecordList() const {
    return m_records;
}

// Ties the id to the row of this GUID; progress, results and errors name the case by id only, so a
// row without an id has to get it before they arrive.
void CDownloadFilesDlg::SetCaseId(std::uint64_t caseId, const std::string& guid) {
    m_list->SetCaseId(caseId, guid);
}

void CDownloadFilesDlg::SetUploadFileProgress(std::uint64_t caseId, std::int64_t total, std::int64_t sent) {
    m_list->SetUploadFileProgress(caseId, total, sent);
}

void CDownloadFilesDlg::OnUploadFileResult(std::uint64_t caseId, int result) {
    m_list->OnUploadFileResult(caseId, result);
    OnRebuildListBox();
}

// Leaves the record tab alone, because the download is not finished until its archive is unpacked;
// OnDownloadFileDecompressDone rebuilds the tab then.
void CDownloadFilesDlg::OnDownLoadFileResult(std::uint64_t caseId, int result) {
    m_list->OnDownLoadFileResult(caseId, result);
}

void CDownloadFilesDlg::OnDownloadFileDecompressDone(const std::string& guid) {
    m_list->OnDownloadFileDecompressDone(guid);
    OnRebuildListBox();
}

// Refreshes the record tab without touching a transfer row, as no GUID is given here.
void CDownloadFilesDlg::OnDecompressDone() {
    OnRebuildListBox();
}

void CDownloadFilesDlg::OnTransferError(std::uint64_t caseId, TransferFailure failure) {
    m_list->OnTransferError(caseId, failure);
}

// Goes by GUID rather than case id, unlike OnTransferError, so it can also name a case that has no
// id yet.
void CDownloadFilesDlg::OnCaseRefused(const std::string& guid) {
    m_list->OnCaseRefused(guid);
}

void CDownloadFilesDlg::RemoveItem(int index) {
    m_list->RemoveItem(index);
}

void CDownloadFilesDlg::OnRebuildListBox() {
    m_records->OnRebuildListBox();
}

} // namespace QEL::Cloud
