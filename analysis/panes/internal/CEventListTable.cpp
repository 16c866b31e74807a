/*
 * Answers the grid from the pane's event rows: the count and cells are read from the model on each
 * call, without a copy.
 */
#include "analysis/panes/internal/CEventListTable.h"

#include "suitecommon/panes/CEventRowsModel.h"

namespace QEL::VY7::Analysis::Panes::Internal {

int CEventListTable::ListRowCount() const {
    return static_cast<int>(m_rows.Rows().size());
}

QVariant CEventListTable::Cell(int row, int column, int role) const {
    const EventListRow& r = m_rows.Rows()[static_cast<std::size_t>(row)];
    Common::EventRowCells cells;
    cells.id = r.id;
    cells.epoch = r.epoch;
    cells.startMs = r.startMs;
    cells.durationMs = r.durationMs;
    cells.stageColor = r.stageColor;
    // The texts go in as pointers into the row, so `cells` is valid only while the rows stay
    // unchanged.
    for (std::size_t c = 0; c < cells.texts.size(); ++c)
        cells.texts[c] = &r.texts[c];
    return Common::CEventRowsModel::EventCell(cells, column, role, Qt::AlignCenter);
}

} // namespace QEL::VY7::Analysis::Panes::Internal
