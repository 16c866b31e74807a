#pragma once
// The event list pane's rows as a table model for UI::CModelGrid: the seven
// texts of CEventListModel's rows, the event ID as each row's data, the stage
// cell in the stage's colour; epochs, starts and durations sort by their
// numbers. The pane tells it what changed (one row, or all) after the
// model changed; it keeps its own row count for the views in between.

#include "analysis/panes/CEventListModel.h"

#include <QAbstractTableModel>

namespace QEL::VY7::Analysis::Panes::Internal {

class CEventListTable : public QAbstractTableModel {
public:
    explicit CEventListTable(const CEventListModel& rows, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_rows(rows) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Reset();
    void Inserted(int row);
    void Removed(int row);
    void Changed(int row);

private:
    const CEventListModel& m_rows;
    int m_count = 0;
};

} // namespace QEL::VY7::Analysis::Panes::Internal
