#include "analysis/panes/internal/CEventListTable.h"

#include "analysis/panes/internal/PaneWidgets.h"
#include "platform/ui/CModelGrid.h"

namespace QEL::VY7::Analysis::Panes::Internal {

int CEventListTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int CEventListTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : EventListRow::kColumns;
}

QVariant CEventListTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.Rows().size()))
        return {};
    const EventListRow& row = m_rows.Rows()[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(row.texts[static_cast<std::size_t>(column)]);
        case UI::CModelGrid::kSortRole:
            // Times by their milliseconds: the clock text wraps at midnight.
            if (column == 1)
                return row.epoch;
            if (column == 4)
                return row.startMs;
            if (column == 5)
                return row.durationMs;
            return {};
        case UI::CModelGrid::kRowDataRole:
            return column == 0 ? QVariant(row.id) : QVariant();
        case Qt::BackgroundRole:
            return column == 2 ? QVariant(FromColorRef(row.stageColor)) : QVariant();
        case Qt::ForegroundRole:
            // The label stays readable on a dark stage colour.
            if (column == 2)
                return FromColorRef(row.stageColor).lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black);
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default:
            return {};
    }
}

void CEventListTable::Reset() {
    beginResetModel();
    m_count = static_cast<int>(m_rows.Rows().size());
    endResetModel();
}

void CEventListTable::Inserted(int row) {
    beginInsertRows(QModelIndex(), row, row);
    ++m_count;
    endInsertRows();
}

void CEventListTable::Removed(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    --m_count;
    endRemoveRows();
}

void CEventListTable::Changed(int row) {
    Q_EMIT dataChanged(index(row, 0), index(row, EventListRow::kColumns - 1));
}

} // namespace QEL::VY7::Analysis::Panes::Internal
