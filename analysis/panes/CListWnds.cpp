/*
 * Shows the HRV and technician marker models in grids, and asks for the name of a new marker in a
 * dialog. Each pane hands its window messages to its model and refills its grid from the model's
 * rows, except that selecting a marker only moves the current row. The marker grid stores each
 * marker's id as row data, which ties a grid row to a model row in whatever order the user has
 * sorted them.
 */
#include "analysis/panes/CListWnds.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/panes/internal/PaneWidgets.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdlib>

namespace QEL::VY7::Analysis::Panes {

namespace {

QString Text(const char* key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

// The layout installs itself on parent, and a widget can have only one, so this is called once per
// pane. The parent owns the grid.
UI::CGrid* MakeGrid(QWidget* parent, const char* name) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new UI::CGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    layout->addWidget(grid);
    return grid;
}

void SetUpTable(UI::CGrid* grid) {
    QTableWidget* table = grid->GetTable();
    // With no edit triggers a double-click opens no editor and is left to the pane's own handler.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    grid->EnableHeaderSort(true);
}

} // namespace

CHRVWnd::CHRVWnd(AnalysisContext& context, QWidget* parent)
    : QWidget(parent), m_model(std::make_unique<CHrvListModel>(context)) {
    m_grid = MakeGrid(this, "grid1033");
    const int widths[Common::CHrvRows::kColumnCount] = {50, 200, 100, 100, 100, 80, 80, 80, 80, 80, 80, 80};
    // The first column sorts as a number, since as text "10" would come before "9".
    for (int c = 0; c < Common::CHrvRows::kColumnCount; ++c)
        m_grid->AddColumn({Common::CHrvRows::kColumnKeys[c], widths[c], Qt::AlignCenter,
                           c == 0 ? UI::GridSortOrder::Integer : UI::GridSortOrder::Text,
                           UI::GridEditKind::ReadOnly});
    SetUpTable(m_grid);
    // The rows are loaded here because this pane's UpdateUI sets only the title.
    m_model->Load();
    ShowRows();
    UpdateUI();
}

CHRVWnd::~CHRVWnd() = default;

void CHRVWnd::ShowRows() {
    // Painting is held back until the rows are filled and sorted, so the user sees one change and
    // not one per cell.
    m_grid->GetTable()->setUpdatesEnabled(false);
    m_grid->RemoveAllRows();
    const auto& rows = m_model->Rows();
    // The row data is 0 throughout, as HRV rows are never looked up by it.
    m_grid->AddRows(std::vector<std::uintptr_t>(rows.size(), 0));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < Common::CHrvRows::kColumnCount; ++c)
            if (c == 0)
                m_grid->SetInt(static_cast<int>(r), c, std::atoll(rows[r][0].c_str()));
            else
                m_grid->SetText(static_cast<int>(r), c, rows[r][static_cast<std::size_t>(c)]);
    // Sorting waits until the last cell is set: the loop addresses rows by their model index,
    // which would no longer fit once rows had moved.
    m_grid->Resort();
    m_grid->GetTable()->setUpdatesEnabled(true);
}

Win32::LRESULT CHRVWnd::WndProc(Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                Win32::LPARAM lParam) {
    return Internal::HandleAndShowRows(
        *m_model, [this] { ShowRows(); }, message, wParam, lParam);
}

void CHRVWnd::UpdateUI() {
    // The headers follow their keys (the grid is an observer too); the rows stay.
    setWindowTitle(Text("Analysis_Dlg_DOCKPANEL_HRV"));
}

CTechnicianMarkerWnd::CTechnicianMarkerWnd(AnalysisContext& context, PaneLinks links, QWidget* parent)
    : QWidget(parent), m_model(std::make_unique<CMarkerListModel>(context, std::move(links))) {
    m_grid = MakeGrid(this, "grid1");
    const int widths[3] = {40, 80, 120};
    for (int c = 0; c < 3; ++c)
        m_grid->AddColumn({CMarkerListModel::kColumnKeys[c], widths[c], Qt::AlignCenter,
                           c == 0 ? UI::GridSortOrder::Integer : UI::GridSortOrder::Text,
                           UI::GridEditKind::ReadOnly});
    SetUpTable(m_grid);
    // The epoch order is set before UpdateUI loads the first rows, so ShowRows has an order to
    // apply from the start.
    m_grid->Sort(0, Qt::AscendingOrder);
    QObject::connect(m_grid, &UI::CGrid::itemDoubleClicked, this,
                     [this](int row, int) { OnRowDoubleClicked(row); });
    UpdateUI();
}

CTechnicianMarkerWnd::~CTechnicianMarkerWnd() = default;

void CTechnicianMarkerWnd::ShowRows() {
    m_grid->GetTable()->setUpdatesEnabled(false);
    m_grid->RemoveAllRows();
    const auto& rows = m_model->Rows();
    std::vector<std::uintptr_t> ids;
    for (const auto& row : rows)
        ids.push_back(static_cast<std::uintptr_t>(row.id));
    // The ids go in as row data in model order, so until Resort grid row r is model row r.
    // Afterwards only the id connects the two.
    m_grid->AddRows(ids);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        m_grid->SetInt(static_cast<int>(r), 0, std::atoll(rows[r].texts[0].c_str()));
        m_grid->SetText(static_cast<int>(r), 1, rows[r].texts[1]);
        m_grid->SetText(static_cast<int>(r), 2, rows[r].texts[2]);
    }
    // The order the user chose by a header click stays over a reload.
    m_grid->Resort();
    m_grid->GetTable()->setUpdatesEnabled(true);
}

Win32::LRESULT CTechnicianMarkerWnd::WndProc(Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                             Win32::LPARAM lParam) {
    // A select message counts as handled even when its id has no row. Comparing revisions tells
    // the cases apart: a found id raises the revision and the grid moves there, an unknown one
    // leaves it and the current row stays.
    const unsigned before = m_model->Revision();
    bool handled = false;
    const Win32::LRESULT result = m_model->Handle(message, wParam, lParam, handled);
    if (handled && message == UWM_RELOAD_MARKERS)
        ShowRows();
    else if (handled && m_model->Revision() != before && m_model->SelectedRow() >= 0)
        m_grid->SetCurrentRow(m_grid->FindRowByData(static_cast<std::uintptr_t>(
            m_model->Rows()[static_cast<std::size_t>(m_model->SelectedRow())].id)));
    return result;
}

void CTechnicianMarkerWnd::UpdateUI() {
    setWindowTitle(Text("Analysis_Dlg_DOCKPANEL_TECHNICIAN_MARKER"));
    // The marker names are chosen during Load, so a new language needs the rows read again. This
    // is also the constructor's first load, and it drops the selection.
    m_model->Load();
    ShowRows();
}

void CTechnicianMarkerWnd::OnRowDoubleClicked(int gridRow) {
    if (gridRow < 0 || gridRow >= m_grid->GetRowCount())
        return;
    // The row's data is the marker id, which Select turns into the model row. An id that is gone
    // gives -1, which GoTo refuses.
    m_model->GoTo(m_model->Select(static_cast<int>(m_grid->GetRowData(gridRow))));
}

CTechnicianMarkerUserMarker::CTechnicianMarkerUserMarker(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text("ANALYSIS_Dlg_IDD_TECHNICIAN_MARKER_USER_MARKER"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Text("ANALYSIS_Dlg_IDD_TECHNICIAN_MARKER_USER_MARKER_INPUT_TEXT"), this);
    label->setObjectName(QStringLiteral("label1070"));
    layout->addWidget(label);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit1071"));
    // The edit counts UTF-16 units, so a character outside the basic plane uses up two of the 40,
    // whereas Limit counts it as one.
    m_edit->setMaxLength(UserMarkerName::kMaxChars);
    layout->addWidget(m_edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(Text("RULE_IDOK"), this);
    auto* cancel = new QPushButton(Text("RULE_IDCANCEL"), this);
    // Buttons in a dialog are auto-default unless told otherwise, and one with the focus would
    // take Enter as a click before the dialog's keyPressEvent saw it.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTechnicianMarkerUserMarker::OnOk() {
    // The name is stored before accept ends the dialog, so it is ready when the caller reads it.
    // An empty edit is accepted as well and gives an empty name.
    m_name = UserMarkerName::Limit(m_edit->text().toStdString());
    accept();
}

void CTechnicianMarkerUserMarker::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Enter by clicking a default button, so the key stops here. Other keys
    // go on to the base class, where Escape still cancels.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace QEL::VY7::Analysis::Panes
