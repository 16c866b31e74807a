/*
 * Joins a marker list, a table model and a grid in a dock widget. The list holds the rows and
 * tells the model of changes, and the grid shows the model. Marker calls go to the list, and the
 * row they return is selected in the grid; a double-click goes the other way, as a message to the
 * host window. SetRule has to precede Init, which makes the rows.
 */
#include "suitecommon/panes/CMarkerListBar.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CModelGrid.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"

#include <QHeaderView>
#include <QTableView>

using namespace QEL;
using VY7::Common::CMarkerList;
using VY7::Common::MarkerRow;

CMarkerListBar::CMarkerListBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("MarkerListBar"));
    m_grid = new UI::CModelGrid(this);
    m_grid->setObjectName(QStringLiteral("grid%1").arg(kGridId));
    m_grid->SetModel(&m_rows,
                     std::vector<std::string>(CMarkerList::kColumnKeys, CMarkerList::kColumnKeys + 3));
    const int widths[3] = {50, 70, 150};
    for (int column = 0; column < 3; ++column)
        m_grid->SetColumnWidth(column, widths[column]);
    QTableView* table = m_grid->GetView();
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The rows keep their order (epoch, time, ID): it shows without sorting.
    m_grid->SetNaturalOrder(0, Qt::AscendingOrder);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAlternatingRowColors(true);
    table->setShowGrid(true);
    setWidget(m_grid);
    connect(m_grid, &UI::CModelGrid::itemDoubleClicked, this,
            [this](int row, int) { OnGridDoubleClicked(row); });
    // Connected before any Init, so that the reset it sends reaches the model.
    m_list.SetSink(&m_rows);
    UpdateUI();
}

CMarkerListBar::~CMarkerListBar() {
    // Members are destroyed in reverse order of declaration, the model before the list, so the
    // list lets go of its pointer to the model first.
    m_list.SetSink(nullptr);
    // The grid lives on in the base class a moment longer than the model.
    m_grid->SetModel(nullptr, {});
}

void CMarkerListBar::SetRule(double recordingStart, int reviewOffset, VY7::Common::CAnalysisRules* rules) {
    m_list.SetRule(recordingStart, reviewOffset, rules);
}

int CMarkerListBar::Init() {
    const VY7::Common::CAppPath* paths = VY7::Common::GetCommonAppPath();
    // Without paths the list is still filled, with nothing, so earlier rows disappear and the grid
    // hears of it.
    if (paths == nullptr)
        return m_list.Init(std::vector<VY7::Entity::TechnMarkerLog>{});
    return m_list.Init(paths->GetAnalysisDBPath());
}

void CMarkerListBar::SetHwnd(Win32::HWND hwnd) {
    // A null window is ignored: once set, the window can be replaced but not cleared.
    if (hwnd != nullptr)
        m_hwnd = hwnd;
}

// A header click can sort the grid differently from the list, so the list's index is mapped to the
// grid's. A -1 leaves the selection alone.
void CMarkerListBar::SelectRow(int listRow) {
    if (listRow >= 0)
        m_grid->SetCurrentRow(m_grid->RowOfSource(listRow));
}

int CMarkerListBar::MarkerListAdd(const VY7::Entity::TechnMarkerLog& marker) {
    SelectRow(m_list.Add(marker));
    return 1;
}

// An unknown ID changes no selection, and the result is still 1.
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
    // The row is the grid's, not the list's, so the epoch and the ID are read back through the
    // grid.
    if (row < 0 || row >= m_grid->GetRowCount() || m_hwnd == nullptr)
        return;
    // Column 0 holds the epoch and the row data the marker ID; the cast through a 32-bit signed
    // integer keeps the ID's sign in a wider LPARAM.
    Win32::SendMessage(m_hwnd, WM_MARKER_LIST_DBLCLK, static_cast<Win32::WPARAM>(m_grid->GetInt(row, 0)),
                       static_cast<Win32::LPARAM>(static_cast<std::int32_t>(m_grid->GetRowData(row))));
}
