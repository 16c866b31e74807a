/*
 * Two dialogs over the workspace store: one saves under a typed name, the other lists the stored
 * workspaces to open or delete. Both leave the rules to CWorkspaces, show its refusals through the
 * message sink and stay open after one, so the user can try again. In the load dialog the list
 * widget and m_rows run in parallel: the index of a list item selects its row, so both must change
 * together.
 */
#include "analysis/view/window/CWorkspaceDialogs.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "platform/langpack/CQelLangPack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace QEL::VY7::Analysis::View {

namespace {

QString Text(const char* key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

// Does nothing without a sink or with an empty key, so callers can pass a refusal on unchecked.
void Warn(CIStudyMessageSink* sink, const std::string& key) {
    if (sink == nullptr || key.empty())
        return;
    StudyMessage message;
    message.textKey = key;
    message.captionKey = "MD_Dlg_MessageBox_Title_Warning";
    message.icon = StudyMessageIcon::Error;
    sink->Ask(message);
}

} // namespace

CSaveAsWorkspaceDlg::CSaveAsWorkspaceDlg(AnalysisContext& context, CIStudyMessageSink* sink, QWidget* parent)
    : QDialog(parent), m_workspaces(context), m_sink(sink) {
    setWindowTitle(Text("ANALYSIS_Dlg_SaveAsWorkspace"));
    m_label = new QLabel(Text("ANALYSIS_Dlg_SaveAsWorkspace_InputNewWorkspaceName"), this);
    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(CWorkspaces::kMaxNameLength);
    m_ok = new QPushButton(Text("RA_Dlg_BTN_IDOK"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    connect(m_ok, &QPushButton::clicked, this, &CSaveAsWorkspaceDlg::OnOK);
}

// CheckName returns the text key of the refusal, or an empty string when the name may be used.
// Only then is Save tried, which can still fail and reports that with id 0.
void CSaveAsWorkspaceDlg::OnOK() {
    const std::string name = m_edit->text().toStdString();
    const std::string refusal = m_workspaces.CheckName(name);
    if (!refusal.empty()) {
        Warn(m_sink, refusal);
        return;
    }
    m_savedId = m_workspaces.Save(name);
    if (m_savedId == 0) {
        Warn(m_sink, m_workspaces.LastRefusal());
        return;
    }
    accept();
}

CLoadWorkspace::CLoadWorkspace(AnalysisContext& context, CIStudyMessageSink* sink, ReloadCurves reloadCurves,
                               QWidget* parent)
    : QDialog(parent), m_workspaces(context), m_sink(sink), m_reloadCurves(std::move(reloadCurves)) {
    setWindowTitle(Text("ANALYSIS_Dlg_LoadWorkspace"));
    m_list = new QListWidget(this);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(32, 32));
    m_open = new QPushButton(Text("PublicText_Open"), this);
    m_delete = new QPushButton(Text("PublicText_Delete"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_open);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);

    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    // Kept for the dialog's lifetime: OnOpen and OnDelete look up the chosen workspace here by
    // list index.
    m_rows = m_workspaces.List();
    for (const WorkspaceRow& row : m_rows)
        new QListWidgetItem(icon, QString::fromStdString(row.WorkspaceName), m_list);
    // Nothing is selected yet; OnClickList enables the buttons.
    m_open->setEnabled(false);
    m_delete->setEnabled(false);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnClickList(m_list->row(item)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnOpen(); });
    connect(m_open, &QPushButton::clicked, this, &CLoadWorkspace::OnOpen);
    connect(m_delete, &QPushButton::clicked, this, &CLoadWorkspace::OnDelete);
}

void CLoadWorkspace::OnClickList(int index) {
    if (index < 0 || index >= m_list->count())
        return;
    m_list->setCurrentRow(index);
    m_open->setEnabled(true);
    // Deleting depends on the position in the list, so some entries can be opened but not deleted.
    m_delete->setEnabled(CWorkspaces::CanDeleteItem(index));
}

// Without a valid selection the dialog closes as accepted and nothing is loaded, so an accepted
// result alone does not prove a load.
void CLoadWorkspace::OnOpen() {
    const int index = m_list->currentRow();
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        accept();
        return;
    }
    const WorkspaceRow& row = m_rows[static_cast<size_t>(index)];
    if (!m_workspaces.Load(row)) {
        Warn(m_sink, m_workspaces.LastRefusal());
        return;
    }
    // Runs only after a successful load and before the dialog closes; the callback may be empty.
    if (m_reloadCurves)
        m_reloadCurves(row.WorkspacePropertyTableName);
    accept();
}

// The stored workspace goes first; if that fails, the list and m_rows stay as they were.
void CLoadWorkspace::OnDelete() {
    const int index = m_list->currentRow();
    if (!CWorkspaces::CanDeleteItem(index) || index >= static_cast<int>(m_rows.size()))
        return;
    // By the row's id: a name shared with another model's workspace does not matter.
    if (!m_workspaces.Delete(m_rows[static_cast<size_t>(index)].WorkspaceID))
        return;
    // takeItem hands the item to the caller, so it must be deleted here. The erase below closes
    // the same gap in m_rows: with index 2 removed, the former entry 3 becomes 2 in both.
    delete m_list->takeItem(index);
    m_rows.erase(m_rows.begin() + index);
    // Clears the selection, so a second deletion needs a new click.
    m_list->setCurrentRow(-1);
    m_open->setEnabled(false);
    m_delete->setEnabled(false);
}

} // namespace QEL::VY7::Analysis::View
