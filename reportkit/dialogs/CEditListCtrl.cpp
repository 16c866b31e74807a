/*
 * Edits one column of a table in place. A double click goes through BeginEdit, which makes the
 * cell editable and records its row and text; a committed change reaches OnItemChanged, which
 * locks the cell and emits Renamed. An edit that ends without a change is cleaned up in
 * closeEditor. A row of 0 or more in m_editRow marks a running edit.
 */
#include "reportkit/dialogs/CEditListCtrl.h"

#include <QMouseEvent>

namespace QEL::VY7::Report {

CEditListCtrl::CEditListCtrl(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTableWidget::itemChanged, this, &CEditListCtrl::OnItemChanged);
}

CEditListCtrl::~CEditListCtrl() = default;

bool CEditListCtrl::BeginEdit(int row) {
    QTableWidgetItem* cell = item(row, m_editableColumn);
    if (cell == nullptr)
        return false;
    {
        // Only this cell becomes editable, and only while it is edited.
        const QSignalBlocker quiet(this);
        cell->setFlags(cell->flags() | Qt::ItemIsEditable);
    }
    m_editRow = row;
    m_previousText = cell->text();
    setCurrentCell(row, m_editableColumn);
    editItem(cell);
    return true;
}

void CEditListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (!hit.isValid())
        return;
    BeginEdit(hit.row());
}

void CEditListCtrl::OnItemChanged(QTableWidgetItem* cell) {
    if (m_editRow < 0 || cell->row() != m_editRow || cell->column() != m_editableColumn)
        return;
    const int row = m_editRow;
    const QString previous = m_previousText;
    // Cleared before the signal, so a Renamed handler that writes to the cell is not taken for
    // another edit, and closeEditor finds nothing left to undo.
    m_editRow = -1;
    {
        const QSignalBlocker quiet(this);
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    }
    if (cell->text() != previous)
        Q_EMIT Renamed(row, cell->text(), previous);
}

void CEditListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableWidget::closeEditor(editor, hint);
    if (m_editRow >= 0) {
        const int row = m_editRow;
        m_editRow = -1;
        if (QTableWidgetItem* cell = item(row, m_editableColumn)) {
            const QSignalBlocker quiet(this);
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        }
    }
}

} // namespace QEL::VY7::Report
