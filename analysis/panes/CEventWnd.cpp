#include "analysis/panes/CEventWnd.h"

#include "analysis/panes/internal/PaneWidgets.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CMessageBox.h"
#include "suitecommon/panes/CCheckComboBox.h"
#include "suitecommon/panes/CEventlistToolBar.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace QEL::VY7::Analysis::Panes {

using Internal::FromColorRef;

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
    m_grid = new UI::CGrid(this);
    m_grid->setObjectName(QStringLiteral("grid1033"));
    const int widths[EventListRow::kColumns] = {10, 50, 70, 100, 100, 100, 80};
    for (int c = 0; c < EventListRow::kColumns; ++c)
        m_grid->AddColumn({CEventListModel::kColumnKeys[c], widths[c], Qt::AlignCenter,
                           c == 1 ? UI::GridSortOrder::Integer : UI::GridSortOrder::Text,
                           UI::GridEditKind::ReadOnly});
    QTableWidget* table = m_grid->GetTable();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    m_grid->EnableHeaderSort(true);
    layout->addWidget(m_grid, 1);

    QObject::connect(m_filter, &CCheckComboBox::checksChanged, this, [this] {
        if (!m_filling) {
            m_model->FilterChanged(m_filter->GetChecks());
            ShowRows();
        }
    });
    QObject::connect(m_toolBar->GetCheckAllAction(), &QAction::triggered, this, [this] { OnCheckAll(); });
    QObject::connect(m_toolBar->GetOutputAction(), &QAction::triggered, this, [this] { OnExport(); });
    QObject::connect(m_grid, &UI::CGrid::itemDoubleClicked, this,
                     [this](int row, int) { OnRowDoubleClicked(row); });

    m_model->ReadMainTypes();
    UpdateUI();
}

CEventWnd::~CEventWnd() = default;

void CEventWnd::ShowFilter() {
    m_filling = true;
    m_filter->ResetContent();
    const std::vector<std::string> texts = m_model->FilterTexts();
    const std::vector<bool>& checks = m_model->FilterChecks();
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_filter->AddItem(texts[i], i < checks.size() ? checks[i] : true);
    m_filling = false;
}

void CEventWnd::FillRow(int at, const EventListRow& row) {
    if (at < 0)
        return;
    for (int c = 0; c < EventListRow::kColumns; ++c)
        if (c == 1)
            m_grid->SetInt(at, c, row.epoch);
        else
            m_grid->SetText(at, c, row.texts[static_cast<std::size_t>(c)]);
    if (QTableWidgetItem* stage = m_grid->GetTable()->item(at, 2)) {
        const QColor colour = FromColorRef(row.stageColor);
        stage->setBackground(colour);
        // The label stays readable on a dark stage colour.
        stage->setForeground(colour.lightness() < 110 ? Qt::white : Qt::black);
    }
}

void CEventWnd::ShowRows() {
    m_toolBar->SetCheckAllImage(m_model->CheckAllImage());
    const CEventListModel::RowChange& change = m_model->LastChange();
    if (m_shown + 1 == m_model->Revision() && change.kind != CEventListModel::RowChange::Reset) {
        // One row: the grid follows without being refilled.
        m_shown = m_model->Revision();
        if (change.kind == CEventListModel::RowChange::Removed) {
            m_grid->RemoveRow(m_grid->FindRowByData(static_cast<std::uintptr_t>(change.id)));
        } else {
            int at = m_grid->FindRowByData(static_cast<std::uintptr_t>(change.id));
            if (change.kind == CEventListModel::RowChange::Inserted)
                at = m_grid->InsertRow(std::min(change.row, m_grid->GetRowCount()),
                                       static_cast<std::uintptr_t>(change.id));
            FillRow(at, m_model->Rows()[static_cast<std::size_t>(change.row)]);
        }
    } else if (m_shown != m_model->Revision()) {
        m_shown = m_model->Revision();
        QTableWidget* table = m_grid->GetTable();
        table->setUpdatesEnabled(false);
        m_grid->RemoveAllRows();
        const auto& rows = m_model->Rows();
        std::vector<std::uintptr_t> ids;
        ids.reserve(rows.size());
        for (const auto& row : rows)
            ids.push_back(static_cast<std::uintptr_t>(row.id));
        m_grid->AddRows(ids);
        for (std::size_t r = 0; r < rows.size(); ++r)
            FillRow(static_cast<int>(r), rows[r]);
        table->setUpdatesEnabled(true);
    }
    const int selected = m_model->SelectedRow();
    if (selected >= 0)
        m_grid->SetCurrentRow(
            m_grid->FindRowByData(static_cast<std::uintptr_t>(m_model->Rows()[selected].id)));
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
    m_shown = ~0u;
    ShowRows();
}

void CEventWnd::OnCheckAll() {
    m_model->ToggleCheckAll();
    ShowFilter();
    ShowRows();
}

void CEventWnd::OnExport() {
    const EventsExportResult result = m_model->Export();
    const std::string text = CEventListModel::ExportMessage(result);
    if (m_exportBox)
        m_exportBox(text, "RA_Dlg_MessageBox_Title_Tips", !result.ok);
    else
        UI::CMessageBox::ShowText(this, text, "RA_Dlg_MessageBox_Title_Tips", UI::MessageButtons::Ok,
                                  result.ok ? UI::MessageIcon::Information : UI::MessageIcon::Error);
}

void CEventWnd::OnRowDoubleClicked(int gridRow) {
    if (gridRow < 0 || gridRow >= m_grid->GetRowCount())
        return;
    m_model->GoTo(m_model->Select(static_cast<int>(m_grid->GetRowData(gridRow))));
}

} // namespace QEL::VY7::Analysis::Panes
