#include "platform/ui/CGrid.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/internal/CGridDelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>

namespace QEL::UI {

namespace {
constexpr int kRowDataRole = Qt::UserRole + 1;
}

CGrid::CGrid(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    filterRow_ = new QWidget(this);
    filterLayout_ = new QHBoxLayout(filterRow_);
    filterLayout_->setContentsMargins(0, 0, 0, 0);
    filterLayout_->setSpacing(0);
    filterLayout_->addStretch(1);
    filterRow_->setVisible(false);
    layout->addWidget(filterRow_);
    table_ = new QTableWidget(this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->setItemDelegate(new CGridDelegate(this, table_));
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    layout->addWidget(table_, 1);
    EnableHeaderSort(true);
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            Q_EMIT cellEdited(item->row(), item->column());
    });
    // Sorting happens only on request: Qt's live sorting would move a row
    // while its caller is still filling or editing it.
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!headerSort_)
            return;
        const QHeaderView* header = table_->horizontalHeader();
        const bool ascending =
            header->sortIndicatorSection() != column || header->sortIndicatorOrder() == Qt::DescendingOrder;
        Sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                if (column < static_cast<int>(filters_.size()))
                    filters_[static_cast<std::size_t>(column)]->setFixedWidth(size);
            });
}

int CGrid::AddColumn(const GridColumn& column) {
    columns_.push_back(column);
    const int index = GetColumnCount() - 1;
    table_->setColumnCount(GetColumnCount());
    table_->setHorizontalHeaderItem(index, new QTableWidgetItem());
    table_->setColumnWidth(index, column.widthPx);
    auto* filter = new QLineEdit(filterRow_);
    filter->setFixedWidth(column.widthPx);
    filter->setObjectName(QStringLiteral("filter%1").arg(index));
    connect(filter, &QLineEdit::textChanged, this, &CGrid::ApplyFilter);
    filterLayout_->insertWidget(index, filter);
    filters_.push_back(filter);
    UpdateUI();
    return index;
}

int CGrid::AddRow(std::uintptr_t userData) {
    filling_ = true;
    const int row = table_->rowCount();
    table_->insertRow(row);
    for (int column = 0; column < GetColumnCount(); ++column) {
        const GridColumn& spec = columns_[static_cast<std::size_t>(column)];
        auto* item = new CGridItem(spec.sortOrder);
        item->setTextAlignment(spec.alignment);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (spec.editKind != GridEditKind::ReadOnly)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        table_->setItem(row, column, item);
    }
    if (GetColumnCount() > 0)
        table_->item(row, 0)->setData(kRowDataRole, QVariant::fromValue<quintptr>(userData));
    filling_ = false;
    ApplyFilter();
    return row;
}

void CGrid::RemoveRow(int row) {
    table_->removeRow(row);
}

void CGrid::RemoveAllRows() {
    table_->setRowCount(0);
}

int CGrid::GetRowCount() const {
    return table_->rowCount();
}

std::uintptr_t CGrid::GetRowData(int row) const {
    const QTableWidgetItem* item = table_->item(row, 0);
    return item ? static_cast<std::uintptr_t>(item->data(kRowDataRole).value<quintptr>()) : 0;
}

int CGrid::FindRowByData(std::uintptr_t userData) const {
    for (int row = 0; row < GetRowCount(); ++row) {
        if (GetRowData(row) == userData)
            return row;
    }
    return -1;
}

CGridItem* CGrid::Cell(int row, int column) {
    return dynamic_cast<CGridItem*>(table_->item(row, column));
}

void CGrid::SetText(int row, int column, const std::string& text) {
    if (CGridItem* item = Cell(row, column)) {
        filling_ = true;
        item->setData(Qt::EditRole, QString::fromStdString(text));
        filling_ = false;
        ApplyFilter();
    }
}

std::string CGrid::GetText(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

void CGrid::SetInt(int row, int column, long long value) {
    if (CGridItem* item = Cell(row, column)) {
        filling_ = true;
        item->setData(Qt::EditRole, value);
        filling_ = false;
        ApplyFilter();
    }
}

long long CGrid::GetInt(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->data(Qt::EditRole).toLongLong() : 0;
}

void CGrid::SetColor(int row, int column, const QColor& color) {
    if (CGridItem* item = Cell(row, column)) {
        filling_ = true;
        QPixmap swatch(28, 12);
        swatch.fill(color);
        item->setData(Qt::DecorationRole, swatch);
        item->setData(Qt::EditRole, color.name());
        filling_ = false;
    }
}

QColor CGrid::GetColor(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? QColor(item->data(Qt::EditRole).toString()) : QColor();
}

void CGrid::Sort(int column, Qt::SortOrder order) {
    table_->sortItems(column, order);
    table_->horizontalHeader()->setSortIndicator(column, order);
}

void CGrid::EnableHeaderSort(bool enable) {
    headerSort_ = enable;
    table_->horizontalHeader()->setSortIndicatorShown(enable);
    table_->horizontalHeader()->setSectionsClickable(enable);
}

void CGrid::EnableFilterRow(bool enable) {
    filterRow_->setVisible(enable);
    if (!enable) {
        for (QLineEdit* filter : filters_)
            filter->clear();
    }
}

void CGrid::SetFilter(int column, const std::string& text) {
    if (column >= 0 && column < static_cast<int>(filters_.size()))
        filters_[static_cast<std::size_t>(column)]->setText(QString::fromStdString(text));
}

bool CGrid::IsRowHidden(int row) const {
    return table_->isRowHidden(row);
}

void CGrid::ApplyFilter() {
    for (int row = 0; row < GetRowCount(); ++row) {
        bool shown = true;
        for (std::size_t column = 0; shown && column < filters_.size(); ++column) {
            const QString wanted = filters_[column]->text();
            if (wanted.isEmpty())
                continue;
            const QTableWidgetItem* item = table_->item(row, static_cast<int>(column));
            shown = item && item->text().contains(wanted, Qt::CaseInsensitive);
        }
        table_->setRowHidden(row, !shown);
    }
}

void CGrid::UpdateUI() {
    for (int column = 0; column < GetColumnCount(); ++column) {
        const std::string& key = columns_[static_cast<std::size_t>(column)].titleKey;
        table_->horizontalHeaderItem(column)->setText(
            key.empty() ? QString() : QString::fromStdString(LANGPACK::Tr(key)));
    }
    for (QLineEdit* filter : filters_)
        filter->setPlaceholderText(QString::fromStdString(LANGPACK::Tr("ui_grid_filter")));
}

} // namespace QEL::UI
