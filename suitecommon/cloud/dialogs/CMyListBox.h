#pragma once
// The transfer dialog's list of running, waiting and paused transfers: one
// CChildFileDlg row per case, 50 px apart from the top, dense from index 0;
// a second row for the same GUID is refused. The operations keyed by case id
// or GUID act on the first row that matches and do nothing without one. The
// list owns its rows and the "done" popup it shows.

#include "cloudlink/CloudLink.h"
#include "suitecommon/cloud/dialogs/CDownloadFilesDlg.h"
#include "suitecommon/suitecommon_export.h"

#include <QPointer>
#include <QScrollArea>

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Cloud {

class SUITECOMMON_EXPORT CMyListBox : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowPitch = 50;
    static constexpr int kPopupMs = 5000;

    CMyListBox(const _CloudUser* user, CITransferHost* host, QWidget* parent = nullptr);
    ~CMyListBox() override;

    // The new row's index, or -1 (and nothing else) when a row has the record's GUID.
    int AddItem(const QString& name, const QString& info, const _CloudPatientFile& record, int optType);
    void RemoveItem(int index);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    CChildFileDlg* Row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    int FindByCaseId(std::uint64_t caseId) const;
    int FindByGuid(const std::string& guid) const;

    void SetCaseId(std::uint64_t caseId, const std::string& guid);
    void SetUploadFileProgress(std::uint64_t caseId, std::int64_t total, std::int64_t sent);
    // `result` 200 ends the row with the "done" popup; anything else leaves it with a failure text.
    void OnUploadFileResult(std::uint64_t caseId, int result);
    void OnDownLoadFileResult(std::uint64_t caseId, int result);
    void OnDownloadFileDecompressDone(const std::string& guid);
    void OnTransferError(std::uint64_t caseId, TransferFailure failure);
    void OnCaseRefused(const std::string& guid);

    // The selected row, -1 while none.
    int GetSelected() const { return m_selected; }
    void OnRowClicked(int index);

    // Closes a popup still open, then shows the text for 5 s.
    void ShowPopupMSG(const QString& text);
    QWidget* GetPopup() const { return m_popup; }

private:
    const _CloudUser* m_user;
    CITransferHost* m_host;
    QWidget* m_rowArea;
    std::vector<CChildFileDlg*> m_rows;
    int m_selected = -1;
    QPointer<QWidget> m_popup;
};

} // namespace QEL::Cloud
