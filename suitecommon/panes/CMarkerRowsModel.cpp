/*
 * Answers the grid's cell queries straight from the marker list. It holds a reference and no copy,
 * so the list must outlive the model. The base class checks row and column before Cell is called,
 * which is why Cell indexes without a check.
 */
#include "suitecommon/panes/CMarkerRowsModel.h"

#include "platform/ui/CModelGrid.h"
#include "suitecommon/panes/CMarkerList.h"

namespace QEL::VY7::Common {

CMarkerRowsModel::CMarkerRowsModel(const CMarkerList& list, QObject* parent)
    : CRowsTableModel(3, parent), m_list(list) {}

int CMarkerRowsModel::ListRowCount() const {
    return static_cast<int>(m_list.Rows().size());
}

QVariant CMarkerRowsModel::Cell(int row, int column, int role) const {
    const MarkerRow& r = m_list.Rows()[static_cast<std::size_t>(row)];
    switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return r.epoch;
            return QString::fromStdString(column == 1 ? r.time : r.name);
        // Numbers are given instead of text, so epoch 10 sorts after 9; the name column has no
        // sort value of its own.
        case UI::CModelGrid::kSortRole:
            if (column == 0)
                return r.epoch;
            if (column == 1)
                return r.timeMs;
            return {};
        case UI::CModelGrid::kRowDataRole:
            // The ID hangs on column 0 alone; other columns return nothing for this role.
            return column == 0 ? QVariant(r.id) : QVariant();
        case kSubTypeRole:
            return column == 2 ? QVariant(r.subType) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

} // namespace QEL::VY7::Common
