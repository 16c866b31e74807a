#pragma once
// The two workspace dialogs of the review program over CWorkspaces: save
// the analysis's channel layout under a new name, and load or delete a
// saved workspace of the study's model. Refusals go to the message sink as
// warnings (caption "MD_Dlg_MessageBox_Title_Warning") and keep the dialog
// open. After a load the dialog hands the property table name to
// `reloadCurves` (the frame sends UWM_RELOAD_ALL_CURVES to the view, or
// calls CAnalysisView::OnReloadAllCurves).

#include "analysis/view/window/analysisviewwindow_export.h"

#include "analysis/shell/CWorkspaces.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace QEL::VY7::Analysis {
struct AnalysisContext;
class CIStudyMessageSink;
} // namespace QEL::VY7::Analysis

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEWWINDOW_EXPORT CSaveAsWorkspaceDlg : public QDialog {
    Q_OBJECT
public:
    // `sink` shows the refusals; not owned, may be null (then only logged).
    CSaveAsWorkspaceDlg(AnalysisContext& context, CIStudyMessageSink* sink, QWidget* parent = nullptr);

    QLineEdit& NameEdit() { return *m_edit; }
    QPushButton& OkButton() { return *m_ok; }
    // The id the workspace was saved under, 0 before a save.
    int SavedId() const { return m_savedId; }
    // OK: the name checked, then saved; refused names keep the dialog open.
    void OnOK();

private:
    CWorkspaces m_workspaces;
    CIStudyMessageSink* m_sink;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    int m_savedId = 0;
};

class ANALYSISVIEWWINDOW_EXPORT CLoadWorkspace : public QDialog {
    Q_OBJECT
public:
    using ReloadCurves = std::function<void(const std::string& propertyTable)>;

    CLoadWorkspace(AnalysisContext& context, CIStudyMessageSink* sink, ReloadCurves reloadCurves,
                   QWidget* parent = nullptr);

    QListWidget& List() { return *m_list; }
    QPushButton& OpenButton() { return *m_open; }
    QPushButton& DeleteButton() { return *m_delete; }
    const std::vector<WorkspaceRow>& Rows() const { return m_rows; }

    // A click on an item (-1: outside the items).
    void OnClickList(int index);
    void OnOpen();
    void OnDelete();

private:
    CWorkspaces m_workspaces;
    CIStudyMessageSink* m_sink;
    ReloadCurves m_reloadCurves;
    std::vector<WorkspaceRow> m_rows;
    QListWidget* m_list = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace QEL::VY7::Analysis::View
