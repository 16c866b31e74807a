/*
 * Runs one job at a time behind a dialog: exporting a recording to an EDF file or downloading one
 * record from a card folder, as the kind given to the constructor decides. StartJob creates the
 * job and starts a 100 ms timer, whose ticks poll the job for its progress and its end. ShowEnd
 * then joins the job, takes its outcome and frees the controls. The active timer counts as
 * running, so a job is over for the dialog only after ShowEnd. Cancelling merely asks the job to
 * stop, while closing also waits for it.
 */
#include "platform/download/CDeviceDataDownloadDlg.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace fs = std::filesystem;
using QEL::LANGPACK::Tr;

namespace QEL::Download {

namespace {

QString T(const char* key) {
    return QString::fromStdString(Tr(key));
}

QString PathText(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path PathOf(const QString& text) {
    return fs::path(text.toStdString());
}

std::string Utf8OfWide(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

QString StartText(const CardRecord& record) {
    // The finite check comes before llround, whose result is unspecified for NaN or infinity.
    if (!record.startValid || !std::isfinite(record.startDate)) {
        return QStringLiteral("-");
    }
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // The date counts days, the time of day being the fraction: 0.25 of a day is 21600 s, or
    // 21600000 ms. Rounding to whole seconds before the step to milliseconds removes the
    // fraction's binary error, which could otherwise show the second before.
    const auto ms = static_cast<qint64>(std::llround(record.startDate * 86400.0) * 1000);
    return base.addMSecs(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString DurationText(int seconds) {
    seconds = seconds < 0 ? 0 : seconds;
    // Hours are not wrapped into days: 90061 s gives 25:01:01. A negative length shows as
    // 00:00:00.
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

} // namespace

CDeviceDataDownloadDlg::CDeviceDataDownloadDlg(int kind, const std::wstring& path, QWidget* parent)
    : QDialog(parent), m_kind(kind) {
    setObjectName(QStringLiteral("CDeviceDataDownloadDlg"));
    auto* layout = new QVBoxLayout(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_start = new QPushButton(this);
    m_cancel = new QPushButton(T("download_cancel"), this);
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(m_start, &QPushButton::clicked, this, [this] { StartJob(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    // The page builders use m_start and m_status, so those must exist by now. Progress bar, status
    // and buttons join the layout afterwards and so stand below the page's own rows.
    if (m_kind == kEdfOutput) {
        BuildEdfPage(fs::path(Utf8OfWide(path)));
    } else if (m_kind == kDeviceDownload) {
        BuildCardPage();
    } else {
        setWindowTitle(T("download_card_title"));
        // An unknown kind still gives a dialog that can be closed; StartJob refuses it as well.
        m_start->setEnabled(false);
        SetStatus(T("download_kind_unknown"));
        QEL_LOG_WARN("the download dialog has no kind %d", m_kind);
    }
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    resize(m_kind == kDeviceDownload ? 620 : 520, m_kind == kDeviceDownload ? 420 : 180);
}

CDeviceDataDownloadDlg::~CDeviceDataDownloadDlg() {
    // A job never outlives its dialog: stopped, waited for, nothing left behind.
    if (m_edfJob) {
        m_edfJob->Stop();
        m_edfJob->Join();
    }
    if (m_cardJob) {
        m_cardJob->Stop();
        m_cardJob->Join();
    }
}

void CDeviceDataDownloadDlg::BuildEdfPage(const fs::path& recording) {
    m_recording = recording;
    setWindowTitle(T("download_edf_title"));
    auto* source = new QLabel(T("download_edf_recording") + QStringLiteral(" ") + PathText(recording), this);
    source->setWordWrap(true);
    static_cast<QVBoxLayout*>(layout())->addWidget(source);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(T("download_edf_file"), this));
    m_pathEdit = new QLineEdit(this);
    row->addWidget(m_pathEdit, 1);
    m_browse = new QPushButton(T("download_browse"), this);
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    row->addWidget(m_browse);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    m_start->setText(T("download_start"));

    // Suggested: the record folder's name in the user's documents.
    fs::path name = recording.filename().empty() ? recording.parent_path() : recording;
    // Climbs from the raw data to the record's folder. For "/data/{A1}/RawData/" the trailing
    // slash is dropped first, this step leaves "/data/{A1}", and without the braces the suggestion
    // becomes "A1.edf".
    if (name.has_parent_path() && name.filename().string().find("RawData") != std::string::npos) {
        name = name.parent_path();
    }
    std::string stem = name.filename().string();
    // The size check leaves a bare "{}" as it is, since stripping it would leave no name.
    if (stem.size() > 2 && stem.front() == '{' && stem.back() == '}') {
        stem = stem.substr(1, stem.size() - 2);
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system can name a documents folder that does not exist; the home folder then takes its
    // place.
    if (documents.isEmpty() || !QDir(documents).exists()) {
        documents = QDir::homePath();
    }
    SetOutputPath(PathOf(documents) / ((stem.empty() ? std::string("recording") : stem) + ".edf"));
    if (m_recording.empty()) {
        m_start->setEnabled(false);
        SetStatus(T("download_edf_open_failed"));
    }
}

void CDeviceDataDownloadDlg::BuildCardPage() {
    setWindowTitle(T("download_card_title"));
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(T("download_card_folder"), this));
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setReadOnly(true);
    row->addWidget(m_pathEdit, 1);
    m_browse = new QPushButton(T("download_browse"), this);
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    row->addWidget(m_browse);
    auto* page = static_cast<QVBoxLayout*>(layout());
    page->addLayout(row);
    m_records = new QTreeWidget(this);
    m_records->setRootIsDecorated(false);
    m_records->setSelectionMode(QAbstractItemView::SingleSelection);
    m_records->setHeaderLabels({T("download_card_col_number"), T("download_card_col_start"),
                                T("download_card_col_duration"), T("download_card_col_patient")});
    m_records->header()->setStretchLastSection(true);
    m_records->setColumnWidth(0, 70);
    m_records->setColumnWidth(1, 160);
    m_records->setColumnWidth(2, 90);
    // The start button follows the selection, except during a job, when it has to stay off.
    connect(m_records, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_start->setEnabled(!IsRunning() && !m_records->selectedItems().isEmpty()); });
    page->addWidget(m_records, 1);
    m_start->setText(T("download_card_start"));
    m_start->setEnabled(false);
    if (!GetDownloadHost()) {
        m_browse->setEnabled(false);
        SetStatus(T("download_card_no_host"));
    }
}

void CDeviceDataDownloadDlg::SetOutputPath(const fs::path& path) {
    // On the card page the same edit field shows the source folder, which an output path must not
    // overwrite.
    if (m_kind == kEdfOutput && m_pathEdit != nullptr) {
        m_pathEdit->setText(PathText(path));
    }
}

fs::path CDeviceDataDownloadDlg::GetOutputPath() const {
    return m_pathEdit != nullptr ? PathOf(m_pathEdit->text().trimmed()) : fs::path();
}

// Reads a card folder and fills the list; true only when it holds at least one record, damaged
// ones included. Refused during a job. The old rows go before the folder is read, so a failed read
// leaves none of them on show.
bool CDeviceDataDownloadDlg::SetCardFolder(const fs::path& folder) {
    if (m_kind != kDeviceDownload || IsRunning()) {
        return false;
    }
    m_pathEdit->setText(PathText(folder));
    m_records->clear();
    m_start->setEnabled(false);
    m_progress->setValue(0);
    m_listing = ReadCardFolder(folder);
    if (!m_listing.errorKey.empty()) {
        JobOutcome failure;
        failure.messageKey = m_listing.errorKey;
        failure.detail = m_listing.detail;
        SetStatus(OutcomeText(failure));
        return false;
    }
    // Each record gets a row, even a damaged or unavailable one, because StartJob uses the row
    // number as the index into m_listing.records. Skipping or sorting rows would make it download
    // another record.
    for (const CardRecord& record : m_listing.records) {
        auto* item = new QTreeWidgetItem(m_records);
        if (record.damaged) {
            item->setText(0, T("download_card_damaged"));
            // A disabled row cannot be selected by the user but still keeps its place in the
            // numbering.
            item->setDisabled(true);
            continue;
        }
        item->setText(0, QString::number(record.number));
        item->setText(1, StartText(record));
        item->setText(2, DurationText(record.seconds));
        item->setText(3, QString::fromStdString(record.patientText));
        if (!record.available) {
            item->setDisabled(true);
        }
    }
    SetStatus(m_listing.records.empty()
                  ? T("download_card_empty")
                  : T(m_listing.kind == CardKind::Sd ? "download_card_sd" : "download_card_tf"));
    return !m_listing.records.empty();
}

// Starts the job of this dialog's kind; false, with no job started, when one is running or the
// input is not usable. The check on IsRunning also ensures that assigning a new job below never
// destroys one still at work.
bool CDeviceDataDownloadDlg::StartJob() {
    if (IsRunning()) {
        return false;
    }
    m_progress->setValue(0);
    if (m_kind == kEdfOutput) {
        const fs::path output = GetOutputPath();
        // A path ending in a slash names a folder and has an empty file name, so it is refused
        // like an empty field.
        if (output.empty() || output.filename().empty()) {
            SetStatus(T("download_edf_write_failed"));
            return false;
        }
        m_edfJob = std::make_unique<CEdfExportJob>(m_recording, output);
        m_edfJob->Start();
    } else if (m_kind == kDeviceDownload) {
        // With no current row the index is -1, which the range check turns into a request to
        // choose a record.
        const int row = m_records->currentItem() != nullptr
                            ? m_records->indexOfTopLevelItem(m_records->currentItem())
                            : -1;
        if (row < 0 || row >= static_cast<int>(m_listing.records.size())) {
            SetStatus(T("download_card_choose"));
            return false;
        }
        m_cardJob = std::make_unique<CCardDownloadJob>(
            m_listing, m_listing.records[static_cast<std::size_t>(row)], GetDownloadHost());
        m_cardJob->Start();
    } else {
        return false;
    }
    SetStatus(T("download_running"));
    SetBusy(true);
    m_timer->start();
    return true;
}

// The timer is part of the answer: between the job's end and the tick that notices it, the outcome
// has not been taken yet, and a new start would lose it.
bool CDeviceDataDownloadDlg::IsRunning() const {
    return (m_edfJob && !m_edfJob->IsFinished()) || (m_cardJob && !m_cardJob->IsFinished()) ||
           (m_timer != nullptr && m_timer->isActive());
}

void CDeviceDataDownloadDlg::OnCancel() {
    // When nothing runs, the same button closes the dialog.
    if (!IsRunning()) {
        QDialog::reject();
        return;
    }
    if (m_edfJob) {
        m_edfJob->Stop();
    }
    if (m_cardJob) {
        m_cardJob->Stop();
    }
    // Off until SetBusy turns it on again at the job's end, so the stop is asked for once. The
    // dialog stays open meanwhile and the timer goes on to report the end.
    m_cancel->setEnabled(false);
    SetStatus(T("download_stopping"));
}

void CDeviceDataDownloadDlg::reject() {
    if (IsRunning()) {
        // Closing stops the job first; it leaves nothing behind.
        OnCancel();
        WaitForJob();
    }
    QDialog::reject();
}

// Blocks the calling thread until the job has ended. Join is called again in ShowEnd and in the
// destructor, so it has to accept repeated calls.
void CDeviceDataDownloadDlg::WaitForJob() {
    if (m_edfJob) {
        m_edfJob->Join();
    }
    if (m_cardJob) {
        m_cardJob->Join();
    }
    // An active timer means the end was not handled yet; the check keeps ShowEnd from running
    // twice for one job.
    if (m_timer->isActive()) {
        ShowEnd();
    }
}

void CDeviceDataDownloadDlg::OnTimer() {
    // The end is read before the percentage, so on the last tick the percentage is the job's final
    // one. With no job at all the answer is true, which stops the timer.
    const bool finished = m_edfJob ? m_edfJob->IsFinished() : (m_cardJob ? m_cardJob->IsFinished() : true);
    m_progress->setValue(m_edfJob ? m_edfJob->Percent() : (m_cardJob ? m_cardJob->Percent() : 0));
    if (finished) {
        ShowEnd();
    }
}

void CDeviceDataDownloadDlg::ShowEnd() {
    // Stopped first: with the timer active, IsRunning would still report a job, and a further tick
    // could handle the end again.
    m_timer->stop();
    if (m_edfJob) {
        m_edfJob->Join();
        m_outcome = m_edfJob->GetOutcome();
    } else if (m_cardJob) {
        m_cardJob->Join();
        m_outcome = m_cardJob->GetOutcome();
    }
    // A stopped or failed job leaves the bar where it stood.
    m_progress->setValue(m_outcome.complete ? 100 : m_progress->value());
    SetBusy(false);
    const QString text = OutcomeText(m_outcome);
    SetStatus(text);
    // No box for a hidden dialog, nor after a stop the user asked for; the status line carries the
    // text in either case.
    if (isVisible() && !m_outcome.stopped) {
        auto* box = new QMessageBox(m_outcome.complete ? QMessageBox::Information : QMessageBox::Warning,
                                    windowTitle(), text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so this function ends while the box is showing; the box deletes
        // itself when closed.
        box->open();
    }
}

void CDeviceDataDownloadDlg::SetBusy(bool busy) {
    if (m_pathEdit != nullptr) {
        m_pathEdit->setEnabled(!busy);
    }
    if (m_browse != nullptr) {
        // The card page also needs a host. Without this condition the end of a job would enable
        // the button that BuildCardPage turned off.
        m_browse->setEnabled(!busy && (m_kind != kDeviceDownload || GetDownloadHost() != nullptr));
    }
    if (m_records != nullptr) {
        m_records->setEnabled(!busy);
    }
    m_start->setEnabled(!busy &&
                        (m_kind == kEdfOutput || (m_records != nullptr && m_records->currentItem())));
    // Enabled in both states: it stops a running job or closes an idle dialog, and this also
    // undoes the disabling in OnCancel.
    m_cancel->setEnabled(true);
    m_cancel->setText(T(busy ? "download_cancel" : "download_close"));
}

void CDeviceDataDownloadDlg::SetStatus(const QString& text) {
    m_status->setText(text);
}

QString CDeviceDataDownloadDlg::GetStatusText() const {
    return m_status->text();
}

QString CDeviceDataDownloadDlg::OutcomeText(const JobOutcome& outcome) {
    QString text = T(outcome.messageKey.c_str());
    if (!outcome.detail.empty()) {
        text += QStringLiteral("\n") + QString::fromStdString(outcome.detail);
    }
    return text;
}

void CDeviceDataDownloadDlg::OnBrowse() {
    if (m_kind == kEdfOutput) {
        const QString chosen = QFileDialog::getSaveFileName(this, T("download_edf_title"), m_pathEdit->text(),
                                                            QStringLiteral("EDF+ (*.edf)"));
        // An empty answer means the user cancelled; the path entered before stays.
        if (!chosen.isEmpty()) {
            m_pathEdit->setText(chosen);
        }
        return;
    }
    const QString folder =
        QFileDialog::getExistingDirectory(this, T("download_card_folder"), m_pathEdit->text());
    if (!folder.isEmpty()) {
        // A chosen card folder is read at once, while a chosen EDF file is only noted until the
        // start.
        SetCardFolder(PathOf(folder));
    }
}

} // namespace QEL::Download
