#include "suitecommon/panes/CEventRowsModel.h"

#include "platform/ui/CModelGrid.h"
#include "suitecommon/panes/CEventList.h"

#include <QColor>

namespace QEL::VY7::Common {

namespace {

QColor FromColorRef(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CEventRowsModel::CEventRowsModel(const CEventList& list, QObject* parent)
    : CRowsTableModel(7, parent), m_list(list) {}

int CEventRowsModel::ListRowCount() const {
    return static_cast<int>(m_list.Rows().size());
}

QVariant CEventRowsModel::Cell(int row, int column, int role) const {
    const EventRow& r = m_list.Rows()[static_cast<std::size_t>(row)];
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case 0:
                    return Text(r.confirmed);
                case 1:
                    return r.epoch;
                case 2:
                    return Text(r.stage);
                case 3:
                    return Text(r.subType);
                case 4:
                    return Text(r.start);
                case 5:
                    return Text(r.duration);
                default:
                    return Text(r.detail);
            }
        case UI::CModelGrid::kSortRole:
            // Times by their milliseconds: the clock text wraps at midnight.
            if (column == 1)
                return r.epoch;
            if (column == 4)
                return r.startMs;
            if (column == 5)
                return r.durationMs;
            return {};
        case UI::CModelGrid::kRowDataRole:
            return column == 0 ? QVariant(r.id) : QVariant();
        case Qt::BackgroundRole:
            return column == 2 ? QVariant(FromColorRef(r.stageColor)) : QVariant();
        case Qt::ForegroundRole:
            // The label stays readable on dark stage colours.
            if (column == 2)
                return FromColorRef(r.stageColor).lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

} // namespace QEL::VY7::Common
