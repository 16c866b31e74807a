/*
 * Builds the event list pane and keeps its widgets in step with CEventListModel, which holds the
 * rows, the filter's ticks and the selection. A filter tick, the check-all command or a language
 * change goes to the model first, and ShowRows then brings the grid up to the model's revision, by
 * one row where it can and by a full reset otherwise. m_shown is the revision the grid last
 * showed, and m_filling keeps the filter's signal quiet while code fills it. A double-click goes
 * the other way, from the grid row through its data to the model's GoTo.
 */
#include "analysis/panes/CEventWnd.h"

#include "analysis/panes/internal/CEventListTable.h"
#include "analysis/panes/internal/PaneWidgets.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CModelGrid.h"
#include "platform/ui/CMessageBox.h"
#include "suitecommon/panes/CCheckComboBox.h"
#include "suitecommon/panes/CEventlistToolBar.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace QEL::VY7::Analysis::Panes {

CEventWnd::CEventWnd(AnalysisContext& context, PaneLinks links, QWidget* parent, ExportBox exportBox)
    : QWidget(parent), m_model(std::make_unique<CEventListModel>(context, std::move(links))),
      m_exportBox(std::move(exportBox)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_filter = new CCheckComboBox(this);
    m_filter->setObjectName(QStringLiteral("filter1026"));
    m_filter->SetDropDownHeight(500);
    layout->addWidget(m_filter);
    m_toolBar = new CEventlistToolBar(this);
    layout->addWidget(m_toolBar);
    // The table works on the model by reference. m_model is declared before m_table, so it is
    // built earlier and destroyed later; keep that order in the class.
    m_table = std::make_unique<Internal::CEventListTable>(*m_model);
    m_grid = new UI::CModelGrid(this);
    m_grid->setObjectName(QStringLiteral("grid1033"));
    m_grid->SetModel(m_table.get(),
                     std::vector<std::string>(CEventListModel::kColumnKeys,
                                              CEventListModel::kColumnKeys + EventListRow::kColumns));
    const int widths[EventListRow::kColumns] = {10, 50, 70, 100, 100, 100, 80};
    for (int c = 0; c < EventListRow::kColumns; ++c)
        m_grid->SetColumnWidth(c, widths[c]);
    // The rows come by epoch; a header click sorts them otherwise.
    m_grid->SetNaturalOrder(1, Qt::AscendingOrder);
    layout->addWidget(m_grid, 1);

    QObject::connect(m_filter, &CCheckComboBox::checksChanged, this, [this] {
        if (!m_filling) {
            m_model->FilterChanged(m_filter->GetChecks());
            ShowRows();
        }
    });
    QObject::connect(m_toolBar->GetCheckAllAction(), &QAction::triggered, this, [this] { OnCheckAll(); });
    QObject::connect(m_toolBar->GetOutputAction(), &QAction::triggered, this, [this] { OnExport(); });
    QObject::connect(m_grid, &UI::CModelGrid::itemDoubleClicked, this,
                     [this](int row, int) { OnRowDoubleClicked(row); });

    // The main types are read before UpdateUI, which fills the filter from the model and shows the
    // rows for the first time.
    m_model->ReadMainTypes();
    UpdateUI();
}

CEventWnd::~CEventWnd() {
    // The grid outlives the table model by the base class's destruction.
    m_grid->SetModel(nullptr, {});
}

void CEventWnd::ShowFilter() {
    // Without the flag, a checksChanged raised by a half-filled list would go to FilterChanged as
    // if the user had ticked it.
    m_filling = true;
    m_filter->ResetContent();
    const std::vector<std::string> texts = m_model->FilterTexts();
    const std::vector<bool>& checks = m_model->FilterChecks();
    // A text without a stored tick shows as ticked: with 5 texts and 3 ticks, items 3 and 4 come
    // up checked.
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_filter->AddItem(texts[i], i < checks.size() ? checks[i] : true);
    m_filling = false;
}

void CEventWnd::ShowRows() {
    m_toolBar->SetCheckAllImage(m_model->CheckAllImage());
    const CEventListModel::RowChange& change = m_model->LastChange();
    // LastChange describes one step only, so it is enough just when the grid is exactly one
    // revision behind. With m_shown at 7, revision 8 passes on a single row, while revision 9
    // means a step was missed and needs the full reset below.
    if (m_shown + 1 == m_model->Revision() && change.kind != CEventListModel::RowChange::Reset) {
        // One row: the grid follows without being refilled.
        m_shown = m_model->Revision();
        if (change.kind == CEventListModel::RowChange::Removed)
            m_table->OnRowRemoved(change.row);
        else if (change.kind == CEventListModel::RowChange::Inserted)
            m_table->OnRowInserted(change.row);
        else
            m_table->OnRowChanged(change.row);
    } else if (m_shown != m_model->Revision()) {
        m_shown = m_model->Revision();
        m_table->OnRowsReset();
    }
    // The model's row and the grid's row differ once a header click has sorted the grid, hence
    // RowOfSource. With no selection (-1) the grid's current row is left alone.
    const int selected = m_model->SelectedRow();
    if (selected >= 0)
        m_grid->SetCurrentRow(m_grid->RowOfSource(selected));
}

Win32::LRESULT CEventWnd::WndProc(Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                  Win32::LPARAM lParam) {
    return Internal::HandleAndShowRows(
        *m_model, [this] { ShowRows(); }, message, wParam, lParam);
}

void CEventWnd::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("Analysis_Dlg_DOCKPANEL_EVENT")));
    // The filter keeps its ticks; every row is built again in the new language.
    ShowFilter();
    m_toolBar->UpdateTexts();
    m_toolBar->GetCheckAllAction()->setText(QString::fromStdString(LANGPACK::Tr("PublicText_CheckAll")));
    m_toolBar->GetCheckAllAction()->setToolTip(QString::fromStdString(LANGPACK::Tr("PublicText_CheckAll")));
    m_toolBar->GetOutputAction()->setToolTip(
        QString::fromStdString(LANGPACK::Tr("ANALYSIS_OUTPUT_EVENTS_TO_TXT")));
    m_model->UpdateUI();
    // Forces a full reset, even if the model moved on by a single revision, since any text may
    // have changed. From ~0u the sum m_shown + 1 wraps to 0, so a revision such as 5 matches
    // neither test for "one behind" nor "already shown".
    m_shown = ~0u;
    ShowRows();
}

void CEventWnd::OnCheckAll() {
    // The model changes its ticks itself, so the filter has to be filled from it again before the
    // rows are shown.
    m_model->ToggleCheckAll();
    ShowFilter();
    ShowRows();
}

void CEventWnd::OnExport() {
    const EventsExportResult result = m_model->Export();
    const std::string text = CEventListModel::ExportMessage(result);
    // A box given to the constructor replaces the message box entirely. Its last argument means
    // error, so ok is negated.
    if (m_exportBox)
        m_exportBox(text, "RA_Dlg_MessageBox_Title_Tips", !result.ok);
    else
        UI::CMessageBox::ShowText(this, text, "RA_Dlg_MessageBox_Title_Tips", UI::MessageButtons::Ok,
                                  result.ok ? UI::MessageIcon::Information : UI::MessageIcon::Error);
}

void CEventWnd::OnRowDoubleClicked(int gridRow) {
    if (gridRow < 0 || gridRow >= m_grid->GetRowCount())
        return;
    // gridRow is a place in the sorted grid and means nothing to the model; the row's data goes to
    // Select, whose result GoTo takes.
    m_model->GoTo(m_model->Select(static_cast<int>(m_grid->GetRowData(gridRow))));
}

} // namespace QEL::VY7::Analysis::Panes
