/*
 * Translates a list's change calls into the begin and end calls Qt's views rely on, moving the
 * model's own row count between the two.
 */
#include "suitecommon/panes/CRowsTableModel.h"

namespace QEL::VY7::Common {

CRowsTableModel::CRowsTableModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns) {}

int CRowsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_rows;
}

int CRowsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant CRowsTableModel::data(const QModelIndex& index, int role) const {
    // Checked against the list itself, which can already be shorter than m_rows while a removal is
    // being announced.
    if (!index.isValid() || index.row() >= ListRowCount() || index.column() >= m_columns)
        return {};
    return Cell(index.row(), index.column(), role);
}

void CRowsTableModel::OnRowsReset() {
    beginResetModel();
    m_rows = ListRowCount();
    endResetModel();
}

void CRowsTableModel::OnRowInserted(int row) {
    beginInsertRows(QModelIndex(), row, row);
    ++m_rows;
    endInsertRows();
}

void CRowsTableModel::OnRowRemoved(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    --m_rows;
    endRemoveRows();
}

void CRowsTableModel::OnRowChanged(int row) {
    // No roles are named, which to Qt means that all may have changed.
    Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1));
}

} // namespace QEL::VY7::Common
