#pragma once
// The event list's rows as a table model for UI::CModelGrid: the seven
// columns of the event pane, the event ID as each row's data, the stage cell
// in its stage's colour; epochs, starts and durations sort by their numbers.

#include "suitecommon/panes/CRowsTableModel.h"
#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class CEventList;

class SUITECOMMON_EXPORT CEventRowsModel : public CRowsTableModel {
    Q_OBJECT
public:
    explicit CEventRowsModel(const CEventList& list, QObject* parent = nullptr);

protected:
    int ListRowCount() const override;
    QVariant Cell(int row, int column, int role) const override;

private:
    const CEventList& m_list;
};

} // namespace QEL::VY7::Common
