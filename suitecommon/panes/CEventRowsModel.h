#pragma once
// The event list's rows as a table model for UI::CModelGrid: the seven
// columns of the event pane, the event ID as each row's data, the stage cell
// in its stage's colour; epochs, starts and durations sort by their numbers.

#include "suitecommon/panes/CRowsTableModel.h"
#include "suitecommon/suitecommon_export.h"

#include <array>
#include <cstdint>
#include <string>

namespace QEL::VY7::Common {

class CEventList;

// An event row as the event lists show it: its seven texts (column 1's may
// be null: the epoch shows), the numbers it sorts by, its stage's colour.
struct SUITECOMMON_EXPORT EventRowCells {
    int id = 0;
    int epoch = 0;
    int startMs = 0;
    int durationMs = 0;
    std::uint32_t stageColor = 0;
    std::array<const std::string*, 7> texts{};
};

class SUITECOMMON_EXPORT CEventRowsModel : public CRowsTableModel {
    Q_OBJECT
public:
    explicit CEventRowsModel(const CEventList& list, QObject* parent = nullptr);

    // A cell of an event row for `role` (display, the grid's sort and row
    // data roles, the stage cell's colours, the alignment given).
    static QVariant EventCell(const EventRowCells& row, int column, int role, Qt::Alignment alignment);

protected:
    int ListRowCount() const override;
    QVariant Cell(int row, int column, int role) const override;

private:
    const CEventList& m_list;
};

} // namespace QEL::VY7::Common
