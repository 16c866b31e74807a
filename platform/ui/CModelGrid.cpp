/*
 * Shows a caller's table model through a sort proxy, which supplies the translated titles and the
 * order of the rows. Row numbers taken and returned by the methods are proxy rows; only
 * RowOfSource and SourceOfRow convert between these and the model's own rows. A header click and
 * SetNaturalOrder both end in Sort, which keeps the current column and order, sets the proxy and
 * moves the sort mark. Titles are looked up each time the header asks for them, so UpdateUI only
 * has to announce a change.
 */
#include "platform/ui/CModelGrid.h"

#include "platform/langpack/CQelLangPack.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace QEL::UI {

namespace {

// Titles from language keys; the sort role when the model gives one, else the
// shown text.
class CModelGridProxy : public QSortFilterProxyModel {
public:
    explicit CModelGridProxy(QObject* parent) : QSortFilterProxyModel(parent) {}

    // Indexed by column. A column past the end takes its title from the base class.
    std::vector<std::string> titleKeys;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < static_cast<int>(titleKeys.size())) {
            const std::string& key = titleKeys[static_cast<std::size_t>(section)];
            return key.empty() ? QString() : QString::fromStdString(LANGPACK::Tr(key));
        }
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

protected:
    // The sort role counts only when both cells have it. One string among the two makes the
    // comparison textual; otherwise both are compared as whole numbers, so 9 comes before 10,
    // while 2.1 and 2.2 tie.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(CModelGrid::kSortRole);
        const QVariant b = right.data(CModelGrid::kSortRole);
        if (a.isValid() && b.isValid()) {
            if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
                return QString::localeAwareCompare(a.toString().toCaseFolded(), b.toString().toCaseFolded()) <
                       0;
            return a.toLongLong() < b.toLongLong();
        }
        return QString::localeAwareCompare(left.data(Qt::DisplayRole).toString().toCaseFolded(),
                                           right.data(Qt::DisplayRole).toString().toCaseFolded()) < 0;
    }
};

// The cast holds because m_proxy is assigned only in the constructor, with a CModelGridProxy. The
// header can then name just the Qt base class.
CModelGridProxy* ProxyOf(QSortFilterProxyModel* proxy) {
    return static_cast<CModelGridProxy*>(proxy);
}

} // namespace

CModelGrid::CModelGrid(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_proxy = new CModelGridProxy(this);
    // Rows are sorted only when asked; then they stay sorted as they change.
    m_proxy->setDynamicSortFilter(true);
    m_view = new QTableView(this);
    m_view->setModel(m_proxy);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->setVisible(false);
    // Every row as high as the font: no row is measured.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Read once, at construction: a font 15 px high gives rows of 19 px.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->setWordWrap(false);
    layout->addWidget(m_view);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &CModelGrid::OnHeaderClicked);
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { Q_EMIT itemDoubleClicked(index.row(), index.column()); });
}

CModelGrid::~CModelGrid() {
    // The view is a child widget, deleted by QWidget's destructor after the CModelGrid part is
    // gone. Cutting the header's connections here keeps a late signal from reaching
    // OnHeaderClicked.
    m_view->horizontalHeader()->disconnect(this);
}

void CModelGrid::SetModel(QAbstractItemModel* model, std::vector<std::string> titleKeys) {
    m_titleKeys = std::move(titleKeys);
    // The titles go in before the model, so a header that asks during the model change already
    // gets the new ones.
    ProxyOf(m_proxy)->titleKeys = m_titleKeys;
    m_proxy->setSourceModel(model);
    UpdateUI();
}

void CModelGrid::SetColumnWidth(int column, int widthPx) {
    m_view->setColumnWidth(column, widthPx);
}

void CModelGrid::SetNaturalOrder(int column, Qt::SortOrder order) {
    // Both fields must be set before Sort, which compares its arguments with them and so leaves
    // the rows as they arrive.
    m_naturalColumn = column;
    m_naturalOrder = order;
    Sort(column, order);
}

// Column -1 puts the proxy back into the model's own order. With a natural order of column 0
// ascending, Sort(0, ascending) takes that way, while Sort(0, descending) really sorts.
void CModelGrid::Sort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    // The rows' own order needs no sorting (and a long list refills faster).
    if (column == m_naturalColumn && order == m_naturalOrder)
        m_proxy->sort(-1);
    else
        m_proxy->sort(column, order);
    // The mark gets the asked column even when the proxy was given -1. This does not emit
    // sectionClicked, so it does not lead back to OnHeaderClicked.
    m_view->horizontalHeader()->setSortIndicator(column, order);
}

void CModelGrid::EnableHeaderSort(bool enable) {
    m_headerSort = enable;
    m_view->horizontalHeader()->setSectionsClickable(enable);
}

// Clicking column 2 again and again gives ascending, descending, ascending; moving to another
// column starts ascending.
void CModelGrid::OnHeaderClicked(int column) {
    if (!m_headerSort)
        return;
    // The header has flipped its mark already; the order follows our own state.
    const Qt::SortOrder order = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    Sort(column, order);
}

int CModelGrid::GetRowCount() const {
    return m_proxy->rowCount();
}

// A cell outside the grid has an invalid index without data, which gives an empty string.
std::string CModelGrid::GetText(int row, int column) const {
    return m_proxy->index(row, column).data(Qt::DisplayRole).toString().toStdString();
}

// Prefers the sort role, since the shown text may be formatted; a text that is no number gives 0.
long long CModelGrid::GetInt(int row, int column) const {
    const QModelIndex index = m_proxy->index(row, column);
    const QVariant sort = index.data(kSortRole);
    return sort.isValid() ? sort.toLongLong() : index.data(Qt::DisplayRole).toLongLong();
}

// A row without row data gives 0, the same as a row whose data is 0.
std::uintptr_t CModelGrid::GetRowData(int row) const {
    return static_cast<std::uintptr_t>(m_proxy->index(row, 0).data(kRowDataRole).toULongLong());
}

// Walks the rows as shown, so among duplicates the topmost wins, and sorting can change which one
// that is.
int CModelGrid::FindRowByData(std::uintptr_t userData) const {
    for (int row = 0; row < GetRowCount(); ++row)
        if (GetRowData(row) == userData)
            return row;
    return -1;
}

int CModelGrid::RowOfSource(int sourceRow) const {
    // Without a model there is nothing to ask for an index. A source row out of range maps to an
    // invalid index, whose row is also -1.
    if (m_proxy->sourceModel() == nullptr)
        return -1;
    return m_proxy->mapFromSource(m_proxy->sourceModel()->index(sourceRow, 0)).row();
}

int CModelGrid::SourceOfRow(int row) const {
    return m_proxy->mapToSource(m_proxy->index(row, 0)).row();
}

int CModelGrid::GetCurrentRow() const {
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

void CModelGrid::SetCurrentRow(int row) {
    // An invalid row clears the current cell, so the -1 of FindRowByData can be passed straight
    // in.
    if (row < 0 || row >= GetRowCount()) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_proxy->index(row, 0);
    m_view->setCurrentIndex(index);
    m_view->selectRow(row);
    m_view->scrollTo(index);
}

void CModelGrid::UpdateUI() {
    const int columns = m_proxy->columnCount();
    if (columns > 0)
        Q_EMIT m_proxy->headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

} // namespace QEL::UI
