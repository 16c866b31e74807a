/*
 * Shows the finished transfers as a three-column tree and keeps the records behind it in
 * m_records, in the same order as the tree's rows. Each rebuild starts from nothing: captions
 * first, then the database rows for the user's role, then one item per record.
 */
#include "suitecommon/cloud/dialogs/CMyRecordListBox.h"

#include "studystore/CCloudPatientFileDao.h"
#include "suitecommon/cloud/dialogs/CloudDialogRules.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QHeaderView>

namespace QEL::Cloud {

using namespace Dialogs;
using QEL::VY7::Common::QTr;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CCloudPatientFileDao;

CMyRecordListBox::CMyRecordListBox(const _CloudUser* user, std::filesystem::path sysDB, QWidget* parent)
    : QTreeWidget(parent), m_user(user), m_sysDB(std::move(sysDB)) {
    setColumnCount(3);
    setRootIsDecorated(false);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 450);
    setColumnWidth(1, 150);
}

void CMyRecordListBox::OnRebuildListBox() {
    // Without a user the list falls back to downloads, like the roles other than 1.
    const bool uploads = m_user != nullptr && m_user->type == 1;
    clear();
    m_records.clear();
    setHeaderLabels({QTr("cloud_platform_record_listbox_caption_filename"),
                     QTr("cloud_platform_data_list_dlg_list_column_size"),
                     QTr(uploads ? "cloud_platform_record_listbox_caption_upload_time"
                                 : "cloud_platform_download_record_listbox_caption_download_time")});
    CCloudPatientFileDao rows;
    // The old rows are already gone here, so a database that does not open leaves only the
    // captions.
    if (rows.Open(m_sysDB)) {
        for (const int state : uploads ? std::vector<int>{1, 2} : std::vector<int>{2, 3}) {
            // Each state is read into a vector of its own and then appended, so the second query
            // cannot disturb the rows of the first.
            std::vector<_CloudUpAndDownRecord> part;
            if (uploads)
                rows.GetUploadRecords(part, state);
            else
                rows.GetDownloadRecords(part, state);
            m_records.insert(m_records.end(), part.begin(), part.end());
        }
    }
    for (const auto& record : m_records)
        new QTreeWidgetItem(this, {QString::fromStdString(record.name),
                                   QString::fromStdString(TurnByteToStr(record.size)),
                                   QString::fromStdString(record.endTime)});
}

} // namespace QEL::Cloud
