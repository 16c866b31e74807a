#pragma once
// The cloud data list: every case of the user's case list and every local
// study that is not on the cloud, with the status each row has by the
// decisions of CloudDialogRules, the rows that wait for the user highlighted,
// and the next step in a context menu. Record transfers go to the data
// manager, report transfers to the orchestrator, both through
// CICloudDataListHost so tests see what was asked.
//
// Every fill first clears all cell colours, so a row that no longer waits
// loses its highlight; a row whose registration the server refused shows as
// still to upload.

#include "cloudlink/CloudLink.h"
#include "studystore/entity/_CloudUpAndDownRecord.h"
#include "suitecommon/cloud/dialogs/CColorListCtrl.h"
#include "suitecommon/cloud/dialogs/CloudDialogRules.h"
#include "suitecommon/suitecommon_export.h"

#include <QDialog>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace QEL::Cloud {

class CICloudDataListHost {
public:
    virtual ~CICloudDataListHost() = default;
    // To the data manager (the transfer dialog adds the row).
    virtual void UploadRequest(const _CloudPatientFile& file) = 0;
    virtual void DownloadRequest(const _CloudPatientFile& file) = 0;
    virtual void PendingCount(int count) = 0;
    // To the orchestrator.
    virtual void UploadReport(const _CloudPatientFile& file) = 0;
    virtual void DownloadReport(const _CloudPatientFile& file) = 0;
    // The case list again (both date bounds open).
    virtual void RefreshList() = 0;
    // A row's changed record for the orchestrator's case list.
    virtual void AddFile(const _CloudPatientFile& file) = 0;
};

class SUITECOMMON_EXPORT CVY7DataListDlg : public QDialog {
    Q_OBJECT
public:
    enum Column {
        kSerial,
        kName,
        kGender,
        kHospital,
        kDevice,
        kSize,
        kRecordTime,
        kDuration,
        kStatus,
        kColumns
    };

    CVY7DataListDlg(CICloudDataListHost* host, const _CloudUser* user, std::filesystem::path sysDB,
                    QWidget* parent = nullptr);
    ~CVY7DataListDlg() override;

    void UpdateUI();
    // Fills the list from the case list, the local studies and the bookkeeping.
    void ReBuildList(const std::vector<_CloudPatientFile>& cases);
    // The server refused to register this GUID's case: it shows as still to upload.
    void OnGetCaseRefused(const std::string& guid);

    // Results the data manager forwards; each acts on the first matching row.
    void OnGetCaseId(std::uint64_t caseId, const std::string& guid);
    void OnUploadFileResult(std::uint64_t caseId);
    void OnUploadReportResult(std::uint64_t caseId);
    void OnDownloadFileDecompressDone(const std::string& guid);
    void OnDecompressReportDone(const std::string& guid);

    // The context menu's command for a row, run as its menu item would.
    Dialogs::MenuItem MenuOfRow(int row) const;
    void RunMenu(int row);
    void OnSync();
    void OnRefresh();

    // The status key of a row ("" when none) and its record.
    const std::string& StatusKeyOf(int row) const { return m_status[static_cast<std::size_t>(row)].key; }
    const _CloudPatientFile& RecordOf(int row) const { return m_records[static_cast<std::size_t>(row)]; }
    int RowCount() const { return static_cast<int>(m_records.size()); }
    CColorListCtrl* GetList() const { return m_list; }
    QPushButton* GetSyncButton() const { return m_sync; }

private:
    Dialogs::RowFacts FactsOf(const _CloudPatientFile& file, const std::set<std::string>& local,
                              const std::vector<QEL::VY7::DAL::_CloudUpAndDownRecord>& uploads,
                              const std::vector<QEL::VY7::DAL::_CloudUpAndDownRecord>& downloads) const;
    void ChangeRow(int row, const Dialogs::RowStatus& status);
    void SetRow(int row, const _CloudPatientFile& file, const Dialogs::RowStatus& status);
    void ShowContextMenu(const QPoint& at);

    CICloudDataListHost* m_host;
    const _CloudUser* m_user;
    std::filesystem::path m_sysDB;
    CColorListCtrl* m_list = nullptr;
    QPushButton* m_sync = nullptr;
    QPushButton* m_refresh = nullptr;
    std::vector<_CloudPatientFile> m_records;
    std::vector<Dialogs::RowStatus> m_status;
    std::set<std::string> m_refused;
};

} // namespace QEL::Cloud
