/*
 * Merges the cases handed in with the patients of the local database into one table and gives each
 * row a status. ReBuildList does the full pass: it gathers local GUIDs and bookkeeping rows,
 * FactsOf turns them into the facts of one case, and DecideRowStatus picks the text and colour.
 * Between two passes, events change single rows. m_records and m_status run parallel to the table
 * rows, so one index serves all three. The status key also decides, together with the user's role,
 * what the context menu and OnSync request from the host.
 */
#include "suitecommon/cloud/dialogs/CVY7DataListDlg.h"

#include "suitecommon/CStudyFolder.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/cloud/CQELFileHandle.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace QEL::Cloud {

using namespace Dialogs;
using QEL::VY7::Common::QTr;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CAnalysisDataDao;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;

namespace {

// In column order: the texts in SetRow must follow the same sequence, or values end up under the
// wrong caption.
constexpr const char* kHeaders[CVY7DataListDlg::kColumns] = {
    "cloud_platform_data_list_dlg_list_column_serial",
    "cloud_platform_data_list_dlg_list_column_name",
    "cloud_platform_data_list_dlg_list_column_gender",
    "cloud_platform_data_list_dlg_list_column_hospital",
    "cloud_platform_data_list_dlg_list_column_device_type",
    "cloud_platform_data_list_dlg_list_column_size",
    "cloud_platform_data_list_dlg_list_column_record_time",
    "cloud_platform_data_list_dlg_list_column_duration",
    "cloud_platform_data_list_dlg_list_column_status"};

QString FromWide(const wchar_t* text) {
    QString out;
    for (; text != nullptr && *text != 0; ++text)
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(text), 1);
    return out;
}

// Brings GUIDs to the form without braces so that they compare equal: "{A1}" becomes "A1", and
// "A1" stays as it is.
std::string Bare(const std::string& guid) {
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}')
        return guid.substr(1, guid.size() - 2);
    return guid;
}

// Expects `guid` without braces. The loop does not stop at a match, so the last of several rows
// for one GUID counts. The pointer leads into `rows` and lasts only as long as that vector is
// unchanged; it is null without a match.
const _CloudUpAndDownRecord* RowOf(const std::vector<_CloudUpAndDownRecord>& rows, const std::string& guid) {
    const _CloudUpAndDownRecord* found = nullptr;
    for (const auto& row : rows)
        if (Bare(row.guid) == guid)
            found = &row;
    return found;
}

} // namespace

CVY7DataListDlg::CVY7DataListDlg(CICloudDataListHost* host, const _CloudUser* user,
                                 std::filesystem::path sysDB, QWidget* parent)
    : QDialog(parent), m_host(host), m_user(user), m_sysDB(std::move(sysDB)) {
    m_list = new CColorListCtrl(0, kColumns, this);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &CVY7DataListDlg::ShowContextMenu);
    m_sync = new QPushButton(this);
    m_refresh = new QPushButton(this);
    connect(m_sync, &QPushButton::clicked, this, &CVY7DataListDlg::OnSync);
    connect(m_refresh, &QPushButton::clicked, this, &CVY7DataListDlg::OnRefresh);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_sync);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_list);
    resize(930, 520);
    // Sets the captions once the widgets exist. The table has no rows until the first ReBuildList.
    UpdateUI();
}

CVY7DataListDlg::~CVY7DataListDlg() = default;

// Renews the captions only. The texts inside the rows were translated when SetRow wrote them and
// change with the next fill.
void CVY7DataListDlg::UpdateUI() {
    setWindowTitle(QTr("cloud_platform_data_list_dlg_title"));
    QStringList headers;
    for (const char* key : kHeaders)
        headers << QTr(key);
    m_list->setHorizontalHeaderLabels(headers);
    m_sync->setText(QTr("cloud_platform_data_list_dlg_btn_syn"));
    m_refresh->setText(QTr("cloud_platform_data_list_dlg_btn_refresh"));
}

// Only notes the refusal; the row's status takes it into account at the next ReBuildList, through
// FactsOf. A case id that arrives for the GUID removes the note again.
void CVY7DataListDlg::OnGetCaseRefused(const std::string& guid) {
    m_refused.insert(guid);
}

// Collects what DecideRowStatus needs to know about one case. Without a user the role is 3. The
// upload and download parts are set only where a bookkeeping row exists for the GUID.
Dialogs::RowFacts CVY7DataListDlg::FactsOf(const _CloudPatientFile& file, const std::set<std::string>& local,
                                           const std::vector<_CloudUpAndDownRecord>& uploads,
                                           const std::vector<_CloudUpAndDownRecord>& downloads) const {
    const std::string guid(file.guid, strnlen(file.guid, sizeof file.guid));
    RowFacts facts;
    facts.role = m_user != nullptr ? static_cast<int>(m_user->type) : 3;
    facts.status = file.status;
    facts.local = local.count(guid) != 0;
    facts.reportTime = file.reportTime;
    facts.registrationRefused = m_refused.count(guid) != 0;
    if (const auto* row = RowOf(uploads, guid))
        facts.upload = BookRow{row->state, row->report_time};
    if (const auto* row = RowOf(downloads, guid)) {
        facts.download = BookRow{row->state, row->report_time};
        // The cloud analyses of the downloaded study's personal database.
        const auto place = QEL::Comm::CQELFileHandle::CheckedGuid(guid.c_str())
                               ? QEL::VY7::Common::CStudyFolder::LocateByGuid(m_sysDB, "{" + guid + "}")
                               : QEL::VY7::Common::CStudyFolder::Place{};
        // Only a GUID that passed CheckedGuid is looked up, with its braces put back. If the study
        // is not found or its database does not open, cloudAnalyses stays empty. Since this opens
        // a database for each downloaded study found, it is the costly part of a rebuild.
        if (place.IsFound()) {
            CAnalysisDataDao analyses;
            std::vector<QEL::VY7::Entity::AnalysisData> cloud;
            if (analyses.Open(place.recordFolder / "PersonalDB") && analyses.GetAllCloudAnaData(cloud))
                for (const auto& a : cloud)
                    facts.cloudAnalyses.push_back(a.CreateDate);
        }
    }
    return facts;
}

// The given cases come first, in their order, followed by the local patients that are not among
// them. With 3 cases and 4 patients, 2 of them already listed, the table gets 5 rows.
void CVY7DataListDlg::ReBuildList(const std::vector<_CloudPatientFile>& cases) {
    // A fresh table: no colour of an earlier fill survives.
    m_list->ClearColorItems();
    m_list->clearContents();
    m_list->setRowCount(0);
    m_records = cases;
    m_status.clear();

    std::vector<QEL::VY7::Entity::Patient> patients;
    {
        CPatientDao dao;
        if (dao.Open(m_sysDB))
            dao.GetAllPatient(patients);
    }
    std::set<std::string> local;
    // Taken by value because the GUID is changed to its bare form, which both the comparison below
    // and the record made from the patient use.
    for (auto patient : patients) {
        patient.GUID = Bare(patient.GUID);
        local.insert(patient.GUID);
        // The search covers the patients appended so far as well, so two patients with the same
        // GUID give one row.
        const bool listed = std::any_of(m_records.begin(), m_records.end(), [&](const _CloudPatientFile& f) {
            return patient.GUID == std::string(f.guid, strnlen(f.guid, sizeof f.guid));
        });
        if (!listed) {
            _CloudPatientFile file;
            QEL::Comm::CQELFileHandle::MakeCloudFileFromPatient(file, patient, m_user);
            m_records.push_back(file);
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
    // The rows must exist before SetRow runs, because setItem does not add any.
    m_list->setRowCount(static_cast<int>(m_records.size()));
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        // The status is pushed in the same step as its row is written, which keeps m_status in
        // line with m_records.
        m_status.push_back(DecideRowStatus(FactsOf(m_records[i], local, uploads, downloads)));
        SetRow(static_cast<int>(i), m_records[i], m_status.back());
    }
    m_list->resizeColumnsToContents();
    // Ends the lock that OnRefresh put on the button, so a refresh is over for the user only once
    // the list has been rebuilt.
    m_sync->setEnabled(true);
    if (m_host != nullptr)
        m_host->PendingCount(PendingCount(m_status));
}

void CVY7DataListDlg::SetRow(int row, const _CloudPatientFile& file, const RowStatus& status) {
    // For role 1 the hospital column shows the user's own hospital; for the others it shows the
    // one stored in the case.
    const bool recorder = m_user != nullptr && m_user->type == 1;
    const QString texts[kColumns] = {
        QString::number(row),
        FromWide(file.patient.name),
        QTr(file.patient.gender == 1 ? "common_patient_info_male" : "common_patient_info_female"),
        recorder ? FromWide(m_user->hospitalName) : FromWide(file.communityHospitalName),
        QString::fromStdString(CloudDeviceName(file.modelCode)),
        QString::fromStdString(TurnByteToStr(file.size)),
        QString::fromStdString(RecordTimeText(file.recordTime)),
        QString::fromStdString(DurationText(file.duration)),
        status.key.empty() ? QString() : QTr(status.key),
    };
    for (int column = 0; column < kColumns; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setTextAlignment(Qt::AlignCenter);
        // The table takes over the item and deletes the one that was in the cell, so a row can be
        // written again at any time.
        m_list->setItem(row, column, item);
    }
    // The old colour goes first; otherwise a row that changes from a coloured status to a plain
    // one would keep it. Colour 0 means none, and the mask keeps the lower 24 bits: 0xFF112233
    // becomes 0x112233.
    m_list->RemoveColorItems(row, kStatus);
    if (status.colour != 0)
        m_list->AddColorItem({kStatus, row, 0xFFFFFF, static_cast<long long>(status.colour & 0xFFFFFFu)});
}

// Stores and shows the new status, then passes the record to the host. Callers change
// m_records[row] beforehand, since that is the version the host receives, and they must pass a
// valid row, which is not checked here.
void CVY7DataListDlg::ChangeRow(int row, const RowStatus& status) {
    m_status[static_cast<std::size_t>(row)] = status;
    SetRow(row, m_records[static_cast<std::size_t>(row)], status);
    if (m_host != nullptr)
        m_host->AddFile(m_records[static_cast<std::size_t>(row)]);
}

void CVY7DataListDlg::OnGetCaseId(std::uint64_t caseId, const std::string& guid) {
    // Stands before the early returns, so the refusal is forgotten even when the bookkeeping row
    // or the table row cannot be found.
    m_refused.erase(guid);
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord upload;
    if (!rows.Open(m_sysDB) || !rows.GetOneUploadRecordByCaseId(upload, caseId))
        return;
    const int row = FindRowByGuid(m_records, guid);
    if (row < 0)
        return;
    _CloudPatientFile& file = m_records[static_cast<std::size_t>(row)];
    // The record is brought up to date before ChangeRow, with the size taken from the bookkeeping
    // row.
    file.status = 0;
    file.caseId = caseId;
    file.size = upload.size;
    ChangeRow(row, {StatusKey::kUploading});
}

void CVY7DataListDlg::OnUploadFileResult(std::uint64_t caseId) {
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord upload;
    if (!rows.Open(m_sysDB) || !rows.GetOneUploadRecordByCaseId(upload, caseId))
        return;
    // The event names only the case id, so the way to the table row leads through the upload
    // record and its GUID, stripped of braces.
    const int row = FindRowByGuid(m_records, Bare(upload.guid));
    if (row < 0)
        return;
    _CloudPatientFile& file = m_records[static_cast<std::size_t>(row)];
    file.status = 1;
    file.size = upload.size;
    // Saved and total size are set equal, which marks the case as completely transferred.
    file.save = upload.size;
    ChangeRow(row, {StatusKey::kUploadDone});
}

void CVY7DataListDlg::OnUploadReportResult(std::uint64_t caseId) {
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord download;
    // The case is looked up among the downloads, not the uploads: the report belongs to a study
    // that was downloaded here. Without such a record the list stays as it is.
    if (!rows.Open(m_sysDB) || !rows.GetOneDownloadRecordByCaseId(download, caseId))
        return;
    const int row = FindRowByGuid(m_records, Bare(download.guid));
    if (row < 0)
        return;
    m_records[static_cast<std::size_t>(row)].status = 3;
    ChangeRow(row, {StatusKey::kHasUploadReport});
}

void CVY7DataListDlg::OnDownloadFileDecompressDone(const std::string& guid) {
    const int row = FindRowByGuid(m_records, guid);
    if (row < 0)
        return;
    const bool recorder = m_user != nullptr && m_user->type == 1;
    // Only the shown status changes; the record is left alone and the host is not told, which is
    // why this does not go through ChangeRow.
    m_status[static_cast<std::size_t>(row)] =
        recorder ? RowStatus{StatusKey::kUploadDone} : RowStatus{StatusKey::kDownloadDone, kRed, false};
    SetRow(row, m_records[static_cast<std::size_t>(row)], m_status[static_cast<std::size_t>(row)]);
}

void CVY7DataListDlg::OnDecompressReportDone(const std::string& guid) {
    const int row = FindRowByGuid(m_records, guid);
    if (row < 0)
        return;
    // Replaces the whole status, so a colour from an earlier one is dropped when SetRow writes the
    // row.
    m_status[static_cast<std::size_t>(row)] = {StatusKey::kHasBeenAnalysised};
    SetRow(row, m_records[static_cast<std::size_t>(row)], m_status[static_cast<std::size_t>(row)]);
}

// An index outside the list, such as the -1 that rowAt returns below the last row, gives an empty
// menu item.
Dialogs::MenuItem CVY7DataListDlg::MenuOfRow(int row) const {
    if (row < 0 || row >= RowCount())
        return {};
    return MenuFor(m_user != nullptr ? static_cast<int>(m_user->type) : 3, StatusKeyOf(row));
}

void CVY7DataListDlg::RunMenu(int row) {
    // The command is worked out again from the row's present status, which may have changed while
    // the menu was open.
    const MenuItem item = MenuOfRow(row);
    if (item.command == MenuCommand::None || m_host == nullptr)
        return;
    const _CloudPatientFile& file = m_records[static_cast<std::size_t>(row)];
    switch (item.command) {
        case MenuCommand::UploadFile:
            m_host->UploadRequest(file);
            break;
        case MenuCommand::DownloadFile:
            // Set before the request goes out, so that an event the host raises during the call
            // has the last word on the status.
            m_status[static_cast<std::size_t>(row)] = {StatusKey::kDownloading};
            SetRow(row, file, m_status[static_cast<std::size_t>(row)]);
            m_host->DownloadRequest(file);
            break;
        case MenuCommand::UploadReport:
            m_host->UploadReport(file);
            break;
        case MenuCommand::DownloadReport:
            m_host->DownloadReport(file);
            break;
        case MenuCommand::None:
            break;
    }
}

void CVY7DataListDlg::ShowContextMenu(const QPoint& at) {
    const int row = m_list->rowAt(at.y());
    const MenuItem item = MenuOfRow(row);
    if (item.command == MenuCommand::None)
        return;
    QMenu menu(this);
    QAction* action = menu.addAction(QTr(item.key));
    // exec waits until the menu closes and returns null if nothing was chosen, so a dismissed menu
    // starts nothing.
    if (menu.exec(QCursor::pos()) == action)
        RunMenu(row);
}

// Goes through all rows and requests a report transfer where role and status key call for one. The
// statuses are not changed here; the later events or the next rebuild do that.
void CVY7DataListDlg::OnSync() {
    if (m_host == nullptr)
        return;
    const int role = m_user != nullptr ? static_cast<int>(m_user->type) : 3;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        switch (SyncFor(role, m_status[i].key)) {
            case SyncAction::DownloadReport:
                m_host->DownloadReport(m_records[i]);
                break;
            case SyncAction::UploadReport:
                m_host->UploadReport(m_records[i]);
                break;
            case SyncAction::None:
                break;
        }
    }
}

void CVY7DataListDlg::OnRefresh() {
    // Locked before the call: if the host rebuilds the list at once, ReBuildList has the last word
    // and the button ends up enabled.
    m_sync->setEnabled(false);
    if (m_host != nullptr)
        m_host->RefreshList();
}

} // namespace QEL::Cloud
