#pragma once
// The saved-reports dialog: the reports of an analysis folder and of its
// titration sub-folders, to open (right-click menu), delete (menu) and
// rename in place (double click). The work is CSavedReportList's.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "reportkit/dialogs/SavedReports.h"
#include "reportkit/reportkit_export.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QMenu;

namespace QEL::VY7::Report {

class CEditListCtrl;

class REPORTKIT_EXPORT CReportViewDlg : public QDialog, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    enum Column { kColumnSn, kColumnName, kColumnType, kColumnKind, kColumnCreated, kColumnCount };

    CReportViewDlg(const std::filesystem::path& folder, QWidget* parent = nullptr);
    ~CReportViewDlg() override;

    void UpdateUI() override;
    // Lists the reports again.
    void FillList();

    // The row of the selection mark: open, delete (no question asked).
    void OnOpen();
    void OnDelete();
    // The name cell of `row` changed from `oldName` to `newName`.
    void OnRenamed(int row, const QString& newName, const QString& oldName);

    // The context menu, null when no row is selected.
    std::unique_ptr<QMenu> MakeContextMenu();

    CEditListCtrl* GetList() const { return m_listReports; }
    const CSavedReportList& GetReports() const { return m_reports; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitColumns();

    CEditListCtrl* m_listReports = nullptr;
    CSavedReportList m_reports;
};

} // namespace QEL::VY7::Report
