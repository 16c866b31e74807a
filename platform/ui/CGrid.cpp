/*
 * Wraps a table widget behind calls by row and column. The column specs in m_columns shape the
 * cells made for each new row, so columns are added before rows; each column also gets a field in
 * the filter row. The grid raises m_filling around its own writes, which keeps itemChanged from
 * being announced as a user's edit, and text and number writes then run the filter again. The last
 * sort column and order are kept for header clicks and Resort.
 */
#include "platform/ui/CGrid.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/internal/CGridDelegate.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace QEL::UI {

namespace {
// The user data sits on the row's item in column 0 under this role, so it travels with the row
// when sorting moves the items.
constexpr int kRowDataRole = Qt::UserRole + 1;
}

CGrid::CGrid(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The filter fields sit over their columns and follow their widths,
    // order and the horizontal scrolling.
    m_filterRow = new QWidget(this);
    // The fields are placed by hand, without a layout that could give the row a height, so a
    // throwaway field supplies the height the style wants.
    m_filterRow->setFixedHeight(QLineEdit().sizeHint().height());
    m_filterRow->setVisible(false);
    layout->addWidget(m_filterRow);
    m_table = new QTableWidget(this);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->setItemDelegate(new CGridDelegate(this, m_table));
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    layout->addWidget(m_table, 1);
    EnableHeaderSort(true);
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling)
            Q_EMIT cellEdited(item->row(), item->column());
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { Q_EMIT itemDoubleClicked(row, column); });
    // Sorting happens only on request: Qt's live sorting would move a row
    // while its caller is still filling or editing it.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!m_headerSort)
            return;
        // The header has flipped its own mark before it tells of the click:
        // the order follows the grid's last sort, not the mark.
        const bool ascending = m_sortColumn != column || m_sortOrder == Qt::DescendingOrder;
        // A first click on column 2 sorts ascending, a second descending, a third ascending again;
        // a click on another column starts with ascending.
        Sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    QHeaderView* header = m_table->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &CGrid::PlaceFilters);
    connect(header, &QHeaderView::sectionMoved, this, &CGrid::PlaceFilters);
    connect(header, &QHeaderView::geometriesChanged, this, &CGrid::PlaceFilters);
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CGrid::PlaceFilters);
}

CGrid::~CGrid() {
    // The table's header and scroll bar still signal while the base class
    // destroys them; this object is gone by then.
    m_table->horizontalHeader()->disconnect(this);
    m_table->horizontalScrollBar()->disconnect(this);
}

int CGrid::AddColumn(const GridColumn& column) {
    m_columns.push_back(column);
    const int index = GetColumnCount() - 1;
    m_table->setColumnCount(GetColumnCount());
    // UpdateUI writes the title into this item without checking for null, so it must exist before
    // the call below.
    m_table->setHorizontalHeaderItem(index, new QTableWidgetItem());
    m_table->setColumnWidth(index, column.widthPx);
    auto* filter = new QLineEdit(m_filterRow);
    filter->setObjectName(QStringLiteral("filter%1").arg(index));
    connect(filter, &QLineEdit::textChanged, this, [this] {
        // Worked out from all the fields, since another one may still hold a text when this one is
        // emptied.
        m_filtering = std::any_of(m_filters.begin(), m_filters.end(),
                                  [](const QLineEdit* field) { return !field->text().isEmpty(); });
        ApplyFilter();
    });
    m_filters.push_back(filter);
    // A field added to a row already on screen stays hidden until it is shown explicitly, which
    // PlaceFilters does along with placing it.
    PlaceFilters();
    UpdateUI();
    return index;
}

int CGrid::AddRow(std::uintptr_t userData) {
    return InsertRow(m_table->rowCount(), userData);
}

int CGrid::InsertRow(int row, std::uintptr_t userData) {
    m_filling = true;
    // A negative row becomes 0, and 99 in a grid of 5 rows becomes 5; the caller gets the
    // corrected number back.
    row = std::clamp(row, 0, m_table->rowCount());
    m_table->insertRow(row);
    MakeCells(row, userData);
    m_filling = false;
    ApplyFilter();
    return row;
}

int CGrid::AddRows(const std::vector<std::uintptr_t>& userData) {
    m_filling = true;
    const int first = m_table->rowCount();
    // The table grows once and the filter runs once at the end, instead of both happening for
    // every row.
    m_table->setRowCount(first + static_cast<int>(userData.size()));
    for (std::size_t i = 0; i < userData.size(); ++i)
        MakeCells(first + static_cast<int>(i), userData[i]);
    m_filling = false;
    ApplyFilter();
    return first;
}

// Expects the row to exist in the table already. Flags, alignment and sort order are copied from
// the column specs at this moment, so a column added later has no cells in the rows made before
// it.
void CGrid::MakeCells(int row, std::uintptr_t userData) {
    for (int column = 0; column < GetColumnCount(); ++column) {
        const GridColumn& spec = m_columns[static_cast<std::size_t>(column)];
        auto* item = new CGridItem(spec.sortOrder);
        item->setTextAlignment(spec.alignment);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (spec.editKind != GridEditKind::ReadOnly)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (column == 0)
            item->setData(kRowDataRole, QVariant::fromValue<quintptr>(userData));
        m_table->setItem(row, column, item);
    }
}

void CGrid::RemoveRow(int row) {
    // No filter run is needed: whether a row matches depends on its own cells alone.
    m_table->removeRow(row);
}

void CGrid::RemoveAllRows() {
    m_table->setRowCount(0);
}

int CGrid::GetRowCount() const {
    return m_table->rowCount();
}

// Returns 0 for a missing row as well as for a row whose user data is 0, so a caller who must tell
// them apart needs non-zero data.
std::uintptr_t CGrid::GetRowData(int row) const {
    const QTableWidgetItem* item = m_table->item(row, 0);
    return item ? static_cast<std::uintptr_t>(item->data(kRowDataRole).value<quintptr>()) : 0;
}

void CGrid::SetRowData(int row, std::uintptr_t userData) {
    if (QTableWidgetItem* item = m_table->item(row, 0)) {
        m_filling = true;
        item->setData(kRowDataRole, QVariant::fromValue<quintptr>(userData));
        m_filling = false;
    }
}

// Searches from the top in the current order; among rows with equal data the first one wins, and
// sorting can change which one that is.
int CGrid::FindRowByData(std::uintptr_t userData) const {
    for (int row = 0; row < GetRowCount(); ++row) {
        if (GetRowData(row) == userData)
            return row;
    }
    return -1;
}

// Null for a cell that does not exist or holds another item type; the setters then do nothing.
CGridItem* CGrid::Cell(int row, int column) {
    return dynamic_cast<CGridItem*>(m_table->item(row, column));
}

void CGrid::SetText(int row, int column, const std::string& text) {
    if (CGridItem* item = Cell(row, column)) {
        m_filling = true;
        item->setData(Qt::EditRole, QString::fromStdString(text));
        m_filling = false;
        ApplyFilter();
    }
}

std::string CGrid::GetText(int row, int column) const {
    const QTableWidgetItem* item = m_table->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

void CGrid::SetInt(int row, int column, long long value) {
    if (CGridItem* item = Cell(row, column)) {
        m_filling = true;
        // Handed over as a number, not as its text, so GetInt can read it back without parsing.
        item->setData(Qt::EditRole, value);
        m_filling = false;
        ApplyFilter();
    }
}

// A missing cell and a content that does not convert to a number both give 0.
long long CGrid::GetInt(int row, int column) const {
    const QTableWidgetItem* item = m_table->item(row, column);
    return item ? item->data(Qt::EditRole).toLongLong() : 0;
}

void CGrid::SetColor(int row, int column, const QColor& color) {
    if (CGridItem* item = Cell(row, column)) {
        m_filling = true;
        QPixmap swatch(28, 12);
        swatch.fill(color);
        item->setData(Qt::DecorationRole, swatch);
        // GetColor rebuilds the colour from this name, so red is stored as #ff0000; the name
        // carries no alpha.
        item->setData(Qt::EditRole, color.name());
        m_filling = false;
    }
}

// A missing cell gives an invalid colour, which callers can test with isValid().
QColor CGrid::GetColor(int row, int column) const {
    const QTableWidgetItem* item = m_table->item(row, column);
    return item ? QColor(item->data(Qt::EditRole).toString()) : QColor();
}

void CGrid::Sort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    m_table->sortItems(column, order);
    // Brings the header's mark in line with the grid's own order, as a click may have flipped it
    // differently. With live sorting off this does not sort again.
    m_table->horizontalHeader()->setSortIndicator(column, order);
}

void CGrid::Resort() {
    // The column is -1 until the first sort, so unsorted rows keep the places they were given.
    if (m_sortColumn >= 0)
        Sort(m_sortColumn, m_sortOrder);
}

void CGrid::EnableHeaderSort(bool enable) {
    m_headerSort = enable;
    m_table->horizontalHeader()->setSortIndicatorShown(enable);
    m_table->horizontalHeader()->setSectionsClickable(enable);
}

void CGrid::EnableFilterRow(bool enable) {
    m_filterRow->setVisible(enable);
    PlaceFilters();
    if (!enable) {
        // A text left in a hidden field would go on hiding rows with nothing on screen to explain
        // it. Clearing fires textChanged, whose handler shows the rows again.
        for (QLineEdit* filter : m_filters)
            filter->clear();
    }
}

void CGrid::SetFilter(int column, const std::string& text) {
    // Goes through the field, so its textChanged handler filters just as for typing, even while
    // the filter row is hidden.
    if (column >= 0 && column < static_cast<int>(m_filters.size()))
        m_filters[static_cast<std::size_t>(column)]->setText(QString::fromStdString(text));
}

int CGrid::GetCurrentRow() const {
    const int row = m_table->currentRow();
    return row >= 0 && !m_table->isRowHidden(row) ? row : -1;
}

void CGrid::SetCurrentRow(int row) {
    // Keeps the current column, or takes column 0 when no cell is current; a negative row leaves
    // no current cell.
    m_table->setCurrentCell(row, row < 0 ? -1 : std::max(m_table->currentColumn(), 0));
}

void CGrid::SetFilterPrompt(const std::string& text) {
    m_filterPrompt = text;
    UpdateUI();
}

bool CGrid::IsRowHidden(int row) const {
    return m_table->isRowHidden(row);
}

void CGrid::ApplyFilter() {
    // Filling a long list must not test every row after each cell.
    if (!m_filtering && !m_rowsHidden)
        return;
    // Gathered anew in this pass. When the last field is emptied, the old value has let the call
    // through once more, all rows are shown, and later calls return early.
    m_rowsHidden = false;
    for (int row = 0; row < GetRowCount(); ++row) {
        bool shown = true;
        for (std::size_t column = 0; shown && column < m_filters.size(); ++column) {
            const QString wanted = m_filters[column]->text();
            if (wanted.isEmpty())
                continue;
            const QTableWidgetItem* item = m_table->item(row, static_cast<int>(column));
            // With "ab" in this field, a cell "Cable" keeps its row and "Core" hides it; a missing
            // cell counts as no match. The first failing field ends the test of the row.
            shown = item && item->text().contains(wanted, Qt::CaseInsensitive);
        }
        m_table->setRowHidden(row, !shown);
        m_rowsHidden = m_rowsHidden || !shown;
    }
}

void CGrid::PlaceFilters() {
    const QHeaderView* header = m_table->horizontalHeader();
    // Section positions count from the header's viewport, which begins after the frame and a
    // visible row header. With a frame of 1 and no row header, a column at 80 scrolled by 30 gets
    // its field at 51.
    const int left = m_table->frameWidth() +
                     (m_table->verticalHeader()->isVisible() ? m_table->verticalHeader()->width() : 0);
    for (std::size_t column = 0; column < m_filters.size(); ++column) {
        const int index = static_cast<int>(column);
        QLineEdit* filter = m_filters[column];
        filter->setGeometry(left + header->sectionViewportPosition(index), 0, header->sectionSize(index),
                            m_filterRow->height());
        filter->setVisible(!header->isSectionHidden(index));
    }
}

void CGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceFilters();
}

void CGrid::UpdateUI() {
    for (int column = 0; column < GetColumnCount(); ++column) {
        const std::string& key = m_columns[static_cast<std::size_t>(column)].titleKey;
        // A column without a title key gets an empty title, with no language lookup.
        m_table->horizontalHeaderItem(column)->setText(
            key.empty() ? QString() : QString::fromStdString(LANGPACK::Tr(key)));
    }
    const QString prompt =
        QString::fromStdString(m_filterPrompt.empty() ? LANGPACK::Tr("ui_grid_filter") : m_filterPrompt);
    for (QLineEdit* filter : m_filters)
        filter->setPlaceholderText(prompt);
}

} // namespace QEL::UI
