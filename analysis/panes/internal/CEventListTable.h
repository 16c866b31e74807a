#pragma once
// The event list pane's rows as a table model for UI::CModelGrid, over
// CEventListModel's rows: the cells as SuiteCommon's event list shows them
// (centred here). The pane tells it what changed (one row, or all) through
// CIRowSink after the model changed.

#include "analysis/panes/CEventListModel.h"
#include "suitecommon/panes/CRowsTableModel.h"

namespace QEL::VY7::Analysis::Panes::Internal {

class CEventListTable : public Common::CRowsTableModel {
public:
    explicit CEventListTable(const CEventListModel& rows, QObject* parent = nullptr)
        : Common::CRowsTableModel(EventListRow::kColumns, parent), m_rows(rows) {}

protected:
    int ListRowCount() const override;
    QVariant Cell(int row, int column, int role) const override;

private:
    const CEventListModel& m_rows;
};

} // namespace QEL::VY7::Analysis::Panes::Internal
