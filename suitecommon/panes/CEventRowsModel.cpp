/*
 * Answers a grid's questions about an event list one cell at a time, so no item is stored per
 * cell. Cell gathers one row's numbers and pointers to its texts into an EventRowCells, and the
 * static EventCell picks the answer for the requested role. As EventCell needs no model, a list
 * that keeps its rows differently can fill the same struct and get the same cells. The model only
 * refers to the list, which must outlive it.
 */
#include "suitecommon/panes/CEventRowsModel.h"

#include "platform/ui/CModelGrid.h"
#include "suitecommon/panes/CEventList.h"

#include <QColor>

namespace QEL::VY7::Common {

namespace {

// Red sits in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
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
    // The index is not checked here, so `row` must be below ListRowCount().
    const EventRow& r = m_list.Rows()[static_cast<std::size_t>(row)];
    EventRowCells cells;
    cells.id = r.id;
    cells.epoch = r.epoch;
    cells.startMs = r.startMs;
    cells.durationMs = r.durationMs;
    cells.stageColor = r.stageColor;
    // The pointers lead into the list's own row and serve only for this call; EventCell copies the
    // text into the QVariant. The null in column 1 makes EventCell show the epoch as a number.
    cells.texts = {&r.confirmed, nullptr, &r.stage, &r.subType, &r.start, &r.duration, &r.detail};
    return EventCell(cells, column, role, Qt::AlignLeft | Qt::AlignVCenter);
}

QVariant CEventRowsModel::EventCell(const EventRowCells& row, int column, int role, Qt::Alignment alignment) {
    if (column < 0 || column >= static_cast<int>(row.texts.size()))
        return {};
    switch (role) {
        case Qt::DisplayRole: {
            const std::string* text = row.texts[static_cast<std::size_t>(column)];
            return text != nullptr ? QVariant(Text(*text)) : QVariant(row.epoch);
        }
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
            // The event ID is given for column 0 alone, so a reader of the row data must ask that
            // column.
            return column == 0 ? QVariant(row.id) : QVariant();
        case Qt::BackgroundRole:
            return column == 2 ? QVariant(FromColorRef(row.stageColor)) : QVariant();
        // Lightness lies midway between the strongest and weakest channel: RGB 0, 0, 128 gives
        // about 64 and white text, 200, 220, 240 about 220 and black text.
        case Qt::ForegroundRole:
            // The label stays readable on dark stage colours.
            if (column == 2)
                return FromColorRef(row.stageColor).lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment);
        default:
            return {};
    }
}

} // namespace QEL::VY7::Common
