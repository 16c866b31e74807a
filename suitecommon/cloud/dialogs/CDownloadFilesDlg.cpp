#include "suitecommon/cloud/dialogs/CDownloadFilesDlg.h"

#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/cloud/CQELFileHandle.h"
#include "suitecommon/cloud/dialogs/CloudDialogRules.h"
#include "suitecommon/controls/CMyPngButton.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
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

QString FromWide(const wchar_t* text, std::size_t capacity) {
    QString out;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(text + i), 1);
    return out;
}

std::string GuidOf(const _CloudPatientFile& file) {
    return std::string(file.guid, strnlen(file.guid, sizeof file.guid));
}

std::string Bare(const std::string& guid) {
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}')
        return guid.substr(1, guid.size() - 2);
    return guid;
}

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
        case TransferFailure::Failed:
            break;
    }
    return "cloud_platform_listbox_item_failed";
}

TransferFailure FailureOfCause(const std::string& cause) {
    const auto starts = [&](const char* prefix) { return cause.rfind(prefix, 0) == 0; };
    if (starts("file"))
        return TransferFailure::FileError;
    if (starts("server"))
        return TransferFailure::ServerRefused;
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
    setFixedSize(kRowWidth, kRowHeight);
    m_timer->setInterval(kTimerMs);
    m_timer->setObjectName(QString::number(kTimerId));
    connect(m_timer, &QTimer::timeout, this, &CChildFileDlg::OnTimer);
    m_button->setObjectName(QString::number(kButtonId));
    m_button->move(kButtonAt);
    m_button->SetButtonImage(ButtonPicture(false));
    connect(m_button, &QAbstractButton::clicked, this, &CChildFileDlg::OnButton);
    m_progressText = QTr("cloud_platform_listbox_item_pausing");
}

void CChildFileDlg::SetItemData(const _CloudPatientFile& record) {
    m_record = record;
    SetPos(record.size, record.save);
}

void CChildFileDlg::SetCaseId(std::uint64_t caseId) {
    m_record.caseId = caseId;
    m_timer->start();
}

void CChildFileDlg::SetProgressInfo(const QString& text) {
    m_progressText = text;
    update();
}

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

void CChildFileDlg::SetRunning(bool running) {
    m_running = running;
    m_button->SetButtonImage(ButtonPicture(running));
    if (running)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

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
    m_progressText = QTr("cloud_platform_listbox_item_pausing");
    m_host->EndUploadFile(m_record, 0);
    SetRunning(false);
}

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

void CChildFileDlg::OnDownloadDone() {
    m_timer->stop();
    SetProgressInfo(QTr("cloud_platform_listbox_item_waiting_verification"));
}

void CChildFileDlg::OnFailed(TransferFailure failure) {
    m_progressText = QTr(FailureKey(failure));
    SetRunning(false);
}

void CChildFileDlg::OnTimer() {
    SetProgressInfo(QString::fromStdString(
        TurnByteToStr(static_cast<std::uint64_t>(std::max<std::int64_t>(m_current, 0))) + "/" +
        TurnByteToStr(static_cast<std::uint64_t>(std::max<std::int64_t>(m_total, 0)))));
}

void CChildFileDlg::SetItemCheck(bool selected) {
    m_selected = selected;
    if (!selected)
        m_hover = false;
    update();
}

void CChildFileDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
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
    const int fill = static_cast<int>(m_fraction * static_cast<float>(kBar.width() - 2 * inset));
    p.fillRect(kBar.left() + inset, kBar.top() + inset, fill, kBar.height() - 2 * inset + 1,
               QColor(0x43, 0xA0, 0x47));
    p.setPen(Qt::black);
    p.drawText(kBar.left() + 2, kBar.bottom() + 2, 260, 18, Qt::AlignLeft | Qt::AlignVCenter, m_progressText);
}

// ---- the dialog ----

CDownloadFilesDlg::CDownloadFilesDlg(const _CloudUser* user, CITransferHost* host,
                                     std::filesystem::path sysDB, QWidget* parent)
    : QDialog(parent), m_user(user), m_host(host), m_sysDB(std::move(sysDB)), m_tabs(new QTabWidget(this)),
      m_rowArea(new QWidget), m_records(new QTreeWidget) {
    resize(870, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_rowArea);
    scroll->setWidgetResizable(false);
    m_rowArea->resize(kRowWidth, 0);
    m_records->setColumnCount(3);
    m_records->setRootIsDecorated(false);
    m_records->header()->setStretchLastSection(true);
    m_records->setColumnWidth(0, 450);
    m_records->setColumnWidth(1, 150);
    m_tabs->addTab(scroll, QString());
    m_tabs->addTab(m_records, QString());
    QFont bold = m_tabs->tabBar()->font();
    bold.setBold(true);
    m_tabs->tabBar()->setFont(bold);
    InitDownloadList();
    OnRebuildListBox();
    UpdateUI();
    m_tabs->setCurrentIndex(0);
}

CDownloadFilesDlg::~CDownloadFilesDlg() {
    delete m_popup.data();
}

void CDownloadFilesDlg::UpdateUI() {
    setWindowTitle(QTr("cloud_platform_operation_progress_and_record_dlg_title"));
    const bool uploads = Role(m_user) == 1;
    m_tabs->setTabText(0,
                       QTr(uploads ? "cloud_platform_operation_progress_and_record_dlg_tab_data_upload"
                                   : "cloud_platform_operation_progress_and_record_dlg_tab_data_download"));
    m_tabs->setTabText(
        1, QTr(uploads ? "cloud_platform_operation_progress_and_record_dlg_tab_data_upload_record"
                       : "cloud_platform_operation_progress_and_record_dlg_tab_data_download_record"));
    OnRebuildListBox();
}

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
    for (auto patient : patients) {
        patient.GUID = Bare(patient.GUID);
        local.insert(patient.GUID);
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
    const auto find = [](const std::vector<_CloudUpAndDownRecord>& rows, const std::string& guid) {
        return std::find_if(rows.begin(), rows.end(),
                            [&](const _CloudUpAndDownRecord& row) { return Bare(row.guid) == guid; });
    };
    for (const auto& file : m_files) {
        const std::string guid = GuidOf(file);
        std::optional<int> downloadState;
        if (auto it = find(downloads, guid); it != downloads.end())
            downloadState = it->state;
        switch (RestoreRowFor(Role(m_user), file.status, find(uploads, guid) != uploads.end(),
                              local.count(guid) != 0, downloadState)) {
            case RestoredRow::Upload:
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

int CDownloadFilesDlg::AddItem(const _CloudPatientFile& file, int optType, int start) {
    if (FindByGuid(GuidOf(file)) >= 0)
        return -1;
    auto* row = new CChildFileDlg(m_user, m_host, optType, m_rowArea);
    const int index = RowCount();
    row->SetIndex(index);
    row->SetItemString(FromWide(file.patient.name, std::size(file.patient.name)));
    row->SetItemInfo(QString::fromStdString(CloudDeviceName(file.modelCode)));
    row->move(0, index * kRowPitch);
    row->SetItemData(file);
    row->show();
    connect(row, &CChildFileDlg::Clicked, this, &CDownloadFilesDlg::OnRowClicked);
    m_rows.push_back(row);
    m_rowArea->resize(kRowWidth, RowCount() * kRowPitch);
    if (start != 0)
        row->OnButton();
    m_tabs->setCurrentIndex(0);
    return index;
}

int CDownloadFilesDlg::FindByCaseId(std::uint64_t caseId) const {
    std::vector<_CloudPatientFile> records;
    for (const auto* row : m_rows)
        records.push_back(row->GetItemData());
    return FindRowByCaseId(records, caseId);
}

int CDownloadFilesDlg::FindByGuid(const std::string& guid) const {
    std::vector<_CloudPatientFile> records;
    for (const auto* row : m_rows)
        records.push_back(row->GetItemData());
    return FindRowByGuid(records, guid);
}

void CDownloadFilesDlg::SetCaseId(std::uint64_t caseId, const std::string& guid) {
    if (const int i = FindByGuid(guid); i >= 0)
        Row(i)->SetCaseId(caseId);
}

void CDownloadFilesDlg::SetUploadFileProgress(std::uint64_t caseId, std::int64_t total, std::int64_t sent) {
    if (const int i = FindByCaseId(caseId); i >= 0)
        Row(i)->SetPos(total, sent);
}

void CDownloadFilesDlg::OnUploadFileResult(std::uint64_t caseId, int result) {
    if (const int i = FindByCaseId(caseId); i >= 0) {
        if (result == 200) {
            ShowPopupMSG(QTr("cloud_platform_operation_popup_msg") + Row(i)->GetItemString() +
                         QTr("cloud_platform_operation_popup_msg_upload_done"));
            RemoveItem(i);
        } else {
            Row(i)->OnFailed(TransferFailure::Failed);
        }
    }
    OnRebuildListBox();
}

void CDownloadFilesDlg::OnDownLoadFileResult(std::uint64_t caseId, int result) {
    if (const int i = FindByCaseId(caseId); i >= 0) {
        if (result == 200)
            Row(i)->OnDownloadDone();
        else
            Row(i)->OnFailed(TransferFailure::Failed);
    }
}

void CDownloadFilesDlg::OnDownloadFileDecompressDone(const std::string& guid) {
    if (const int i = FindByGuid(guid); i >= 0) {
        ShowPopupMSG(QTr("cloud_platform_operation_popup_msg") + Row(i)->GetItemString() +
                     QTr("cloud_platform_operation_popup_msg_download_done"));
        RemoveItem(i);
    }
    OnRebuildListBox();
}

void CDownloadFilesDlg::OnDecompressDone() {
    OnRebuildListBox();
}

void CDownloadFilesDlg::OnTransferError(std::uint64_t caseId, TransferFailure failure) {
    if (const int i = FindByCaseId(caseId); i >= 0)
        Row(i)->OnFailed(failure);
}

void CDownloadFilesDlg::OnCaseRefused(const std::string& guid) {
    if (const int i = FindByGuid(guid); i >= 0)
        Row(i)->OnFailed(TransferFailure::ServerRefused);
}

void CDownloadFilesDlg::RemoveItem(int index) {
    if (index < 0 || index >= RowCount())
        return;
    delete m_rows[static_cast<std::size_t>(index)];
    m_rows.erase(m_rows.begin() + index);
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    for (int k = index; k < RowCount(); ++k) {
        Row(k)->SetIndex(k);
        Row(k)->move(0, k * kRowPitch);
    }
    m_rowArea->resize(kRowWidth, RowCount() * kRowPitch);
}

void CDownloadFilesDlg::OnRowClicked(int index) {
    if (index == m_selected)
        return;
    if (m_selected >= 0 && m_selected < RowCount())
        Row(m_selected)->SetItemCheck(false);
    m_selected = index;
}

void CDownloadFilesDlg::ShowPopupMSG(const QString& text) {
    delete m_popup.data();
    auto* popup = new QLabel(text, nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setMargin(16);
    popup->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #8090a0; }"));
    auto* timer = new QTimer(popup);
    timer->setObjectName(QStringLiteral("popup-close"));
    timer->setSingleShot(true);
    timer->setInterval(kPopupMs);
    connect(timer, &QTimer::timeout, popup, &QWidget::close);
    timer->start();
    popup->show();
    m_popup = popup;
}

void CDownloadFilesDlg::OnRebuildListBox() {
    const bool uploads = Role(m_user) == 1;
    m_records->clear();
    m_records->setHeaderLabels(
        {QTr("cloud_platform_record_listbox_caption_filename"),
         QTr("cloud_platform_data_list_dlg_list_column_size"),
         QTr(uploads ? "cloud_platform_record_listbox_caption_upload_time"
                     : "cloud_platform_download_record_listbox_caption_download_time")});
    std::vector<_CloudUpAndDownRecord> shown;
    {
        CCloudPatientFileDao rows;
        if (rows.Open(m_sysDB)) {
            for (const int state : uploads ? std::vector<int>{1, 2} : std::vector<int>{2, 3}) {
                std::vector<_CloudUpAndDownRecord> part;
                if (uploads)
                    rows.GetUploadRecords(part, state);
                else
                    rows.GetDownloadRecords(part, state);
                shown.insert(shown.end(), part.begin(), part.end());
            }
        }
    }
    for (const auto& record : shown)
        new QTreeWidgetItem(m_records, {QString::fromStdString(record.name),
                                        QString::fromStdString(TurnByteToStr(record.size)),
                                        QString::fromStdString(record.endTime)});
}

} // namespace QEL::Cloud
