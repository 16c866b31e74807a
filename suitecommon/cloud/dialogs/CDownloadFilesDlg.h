#pragma once
// The transfer dialog: a tab with one row per running, waiting or paused
// transfer of the logged-in user (uploads for role 1, downloads otherwise),
// the CMyListBox, and a tab with the finished transfers of the bookkeeping
// tables, the CMyRecordListBox. The dialog
// does no transfer work: a row starts and pauses its case through
// CITransferHost, and the data manager feeds it the client's events.
//
// A row ends with the "done" popup only when its transfer succeeded; a failed
// result or a transfer error leaves the row with a text naming the cause and
// its button ready for another try.

#include "cloudlink/CloudLink.h"
#include "studystore/entity/_CloudUpAndDownRecord.h"
#include "suitecommon/suitecommon_export.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QLabel;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace QEL::VY7::Common {
class CMyPngButton;
}

namespace QEL::Cloud {

// What the transfer rows ask of the orchestrator.
class CITransferHost {
public:
    virtual ~CITransferHost() = default;
    virtual std::vector<_CloudPatientFile> GetFilesVector() const = 0;
    virtual void UploadFile(const _CloudPatientFile& file) = 0;
    virtual void EndUploadFile(const _CloudPatientFile& file, int cancel) = 0;
    virtual void DownloadFile(const _CloudPatientFile& file) = 0;
    virtual void EndDownloadFile(const _CloudPatientFile& file, int cancel) = 0;
};

// Why a transfer stopped.
enum class TransferFailure { Failed, FileError, ServerRefused, ConnectionFailed, TimedOut, CrcFailed };
// The language key of a failure's row text.
SUITECOMMON_EXPORT const char* FailureKey(TransferFailure failure);
// The failure of a cause text as the data manager words it ("file error",
// "server failure 500", "connection timed out", ...).
SUITECOMMON_EXPORT TransferFailure FailureOfCause(const std::string& cause);

class SUITECOMMON_EXPORT CChildFileDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonId = 9258;
    static constexpr int kTimerId = 200;
    static constexpr int kTimerMs = 3000;

    CChildFileDlg(const _CloudUser* user, CITransferHost* host, int optType, QWidget* parent);

    void SetItemData(const _CloudPatientFile& record);
    const _CloudPatientFile& GetItemData() const { return m_record; }
    std::string GetItemGuid() const { return m_record.guid; }
    std::uint64_t GetCaseId() const { return m_record.caseId; }
    void SetCaseId(std::uint64_t caseId);
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    int GetOptType() const { return m_optType; }
    bool IsRunning() const { return m_running; }

    void SetItemString(const QString& name) { m_name = name; }
    void SetItemInfo(const QString& info) { m_info = info; }
    const QString& GetItemString() const { return m_name; }
    const QString& GetItemInfo() const { return m_info; }
    void SetProgressInfo(const QString& text);
    const QString& GetProgressInfo() const { return m_progressText; }
    // Progress: sent above total is a full bar, total 0 an empty one.
    void SetPos(std::int64_t total, std::int64_t sent);
    float GetFraction() const { return m_fraction; }

    // The button: starts a paused row, pauses a running one.
    void OnButton();
    void StartUploadFile();
    void StopUploadFile();
    void StartDownloadFile();
    void StopDownloadFile();
    void OnDownloadDone();
    // The row stops and names the cause; it can be started again.
    void OnFailed(TransferFailure failure);
    // Timer 200: the bar and the byte counts.
    void OnTimer();

    // Selection and hover only change the row's background.
    bool IsCheck() const { return m_selected; }
    void SetItemCheck(bool selected);
    bool IsHover() const { return m_hover; }

    QTimer* GetTimer() const { return m_timer; }
    QEL::VY7::Common::CMyPngButton* GetButton() const { return m_button; }

Q_SIGNALS:
    // A left-button release on the row (its index).
    void Clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetRunning(bool running);

    const _CloudUser* m_user;
    CITransferHost* m_host;
    int m_optType;
    int m_index = -1;
    bool m_running = false;
    bool m_selected = false;
    bool m_hover = false;
    _CloudPatientFile m_record{};
    QString m_name;
    QString m_info;
    QString m_progressText;
    float m_fraction = 0.0f;
    std::int64_t m_total = 0;
    std::int64_t m_current = 0;
    QTimer* m_timer;
    QEL::VY7::Common::CMyPngButton* m_button;
};

class CMyListBox;
class CMyRecordListBox;

class SUITECOMMON_EXPORT CDownloadFilesDlg : public QDialog {
    Q_OBJECT
public:
    CDownloadFilesDlg(const _CloudUser* user, CITransferHost* host, std::filesystem::path sysDB,
                      QWidget* parent = nullptr);
    ~CDownloadFilesDlg() override;

    void UpdateUI();
    // The working set, the local studies and the unfinished transfers as paused rows.
    void InitDownloadList();
    // -1 and nothing else when a row has the record's GUID.
    int AddOneUploadItem(const _CloudPatientFile& file, int start);
    int AddOneDownloadItem(const _CloudPatientFile& file, int start);
    void SetCaseId(std::uint64_t caseId, const std::string& guid);
    void SetUploadFileProgress(std::uint64_t caseId, std::int64_t total, std::int64_t sent);
    // `result` 200 is success; anything else leaves the row with a failure text.
    void OnUploadFileResult(std::uint64_t caseId, int result);
    void OnDownLoadFileResult(std::uint64_t caseId, int result);
    void OnDownloadFileDecompressDone(const std::string& guid);
    void OnDecompressDone();
    void OnTransferError(std::uint64_t caseId, TransferFailure failure);
    // A refused registration: the upload row stays and can be tried again.
    void OnCaseRefused(const std::string& guid);
    void RemoveItem(int index);

    // The transfer list (first tab) and the record list (second tab).
    CMyListBox* GetListBox() const { return m_list; }
    CMyRecordListBox* GetRecordListBox() const { return m_records; }
    int RowCount() const;
    CChildFileDlg* Row(int index) const;
    // The selected row, -1 while none.
    int GetSelected() const;
    void OnRowClicked(int index);
    QTabWidget* GetTabs() const { return m_tabs; }
    QTreeWidget* GetRecordList() const;
    // The open popup (null when none).
    QWidget* GetPopup() const;
    // The finished transfers again from the bookkeeping tables.
    void OnRebuildListBox();

private:
    int AddItem(const _CloudPatientFile& file, int optType, int start);

    const _CloudUser* m_user;
    CITransferHost* m_host;
    std::filesystem::path m_sysDB;
    std::vector<_CloudPatientFile> m_files;
    QTabWidget* m_tabs;
    CMyListBox* m_list;
    CMyRecordListBox* m_records;
};

} // namespace QEL::Cloud
