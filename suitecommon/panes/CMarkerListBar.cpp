#include "suitecommon/panes/CMarkerListBar.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"

#include <QHeaderView>
#include <QTableWidget>

using namespace QEL;
using VY7::Common::CMarkerList;
using VY7::Common::MarkerRow;

namespace {
constexpr int kSubTypeRole = Qt::UserRole + 2;

std::uintptr_t RowData(int id) {
    return static_cast<std::uintptr_t>(static_cast<std::uint32_t>(id));
}
} // namespace

CMarkerListBar::CMarkerListBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("MarkerListBar"));
    m_grid = new UI::CGrid(this);
    m_grid->setObjectName(QStringLiteral("grid%1").arg(kGridId));
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const int widths[3] = {50, 70, 150};
    for (int column = 0; column < 3; ++column)
        m_grid->AddColumn({CMarkerList::kColumnKeys[column], widths[column], left,
                           column == 0 ? UI::GridSortOrder::Integer : UI::GridSortOrder::Text,
                           UI::GridEditKind::ReadOnly});
    QTableWidget* table = m_grid->GetTable();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setDefaultAlignment(left);
    // The rows keep their order (epoch, time, ID); the mark shows it.
    m_grid->EnableHeaderSort(false);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAlternatingRowColors(true);
    table->setShowGrid(true);
    setWidget(m_grid);
    connect(m_grid, &UI::CGrid::itemDoubleClicked, this, [this](int row, int) { OnGridDoubleClicked(row); });
    m_list.SetSink(this);
    UpdateUI();
}

CMarkerListBar::~CMarkerListBar() {
    m_list.SetSink(nullptr);
}

void CMarkerListBar::SetRule(double recordingStart, int reviewOffset, VY7::Common::CAnalysisRules* rules) {
    m_list.SetRule(recordingStart, reviewOffset, rules);
}

int CMarkerListBar::Init() {
    const VY7::Common::CAppPath* paths = VY7::Common::GetCommonAppPath();
    if (paths == nullptr)
        return m_list.Init(std::vector<VY7::Entity::TechnMarkerLog>{});
    return m_list.Init(paths->GetAnalysisDBPath());
}

void CMarkerListBar::SetHwnd(Win32::HWND hwnd) {
    if (hwnd != nullptr)
        m_hwnd = hwnd;
}

void CMarkerListBar::SetRowCells(int gridRow, const MarkerRow& row) {
    m_grid->SetInt(gridRow, 0, row.epoch);
    m_grid->SetText(gridRow, 1, row.time);
    m_grid->SetText(gridRow, 2, row.name);
    if (QTableWidgetItem* name = m_grid->GetTable()->item(gridRow, 2))
        name->setData(kSubTypeRole, row.subType);
}

void CMarkerListBar::OnRowsReset() {
    QTableWidget* table = m_grid->GetTable();
    table->setUpdatesEnabled(false);
    m_grid->RemoveAllRows();
    const auto& rows = m_list.Rows();
    std::vector<std::uintptr_t> ids;
    for (const MarkerRow& row : rows)
        ids.push_back(RowData(row.id));
    m_grid->AddRows(ids);
    for (std::size_t i = 0; i < rows.size(); ++i)
        SetRowCells(static_cast<int>(i), rows[i]);
    table->setUpdatesEnabled(true);
}

void CMarkerListBar::OnRowInserted(int row) {
    const MarkerRow& inserted = m_list.Rows()[static_cast<std::size_t>(row)];
    SetRowCells(m_grid->InsertRow(row, RowData(inserted.id)), inserted);
}

void CMarkerListBar::OnRowRemoved(int row) {
    m_grid->RemoveRow(row);
}

void CMarkerListBar::OnRowChanged(int row) {
    SetRowCells(row, m_list.Rows()[static_cast<std::size_t>(row)]);
}

void CMarkerListBar::SelectRow(int gridRow) {
    if (gridRow < 0)
        return;
    QTableWidget* table = m_grid->GetTable();
    table->clearSelection();
    // Every row of the ID (IDs are unique by convention only).
    const std::uintptr_t id = m_grid->GetRowData(gridRow);
    for (int row = 0; row < m_grid->GetRowCount(); ++row)
        if (m_grid->GetRowData(row) == id)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->setCurrentCell(gridRow, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->scrollToItem(table->item(gridRow, 0));
}

int CMarkerListBar::MarkerListAdd(const VY7::Entity::TechnMarkerLog& marker) {
    SelectRow(m_list.Add(marker));
    return 1;
}

int CMarkerListBar::MarkerListEdit(const VY7::Entity::TechnMarkerLog& marker) {
    SelectRow(m_list.Edit(marker));
    return 1;
}

int CMarkerListBar::MarkerListDelete(const VY7::Entity::TechnMarkerLog& marker) {
    m_list.Delete(marker);
    return 1;
}

int CMarkerListBar::MarkerListSelected(const VY7::Entity::TechnMarkerLog& marker) {
    SelectRow(m_list.Find(marker.ID));
    return 1;
}

void CMarkerListBar::MarkerListChangeLabel() {
    m_list.ChangeLabel();
}

void CMarkerListBar::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("Analysis_Dlg_DOCKPANEL_TECHNICIAN_MARKER")));
    m_grid->UpdateUI();
    m_list.RefreshNames();
}

void CMarkerListBar::OnGridDoubleClicked(int row) {
    if (row < 0 || row >= m_grid->GetRowCount() || m_hwnd == nullptr)
        return;
    Win32::SendMessage(m_hwnd, WM_MARKER_LIST_DBLCLK, static_cast<Win32::WPARAM>(m_grid->GetInt(row, 0)),
                       static_cast<Win32::LPARAM>(static_cast<std::int32_t>(m_grid->GetRowData(row))));
}
