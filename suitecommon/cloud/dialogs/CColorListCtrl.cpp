/*
 * Keeps a list of colour entries beside the table's cells and copies them into the cells'
 * foreground and background roles. The entries in m_items are the source: Apply looks a cell up
 * there and writes what it finds, or clears the roles when it finds nothing. Entries may be added
 * before their cells exist; ApplyColors then shows them once the table is filled.
 */
#include "suitecommon/cloud/dialogs/CColorListCtrl.h"

#include <algorithm>

namespace QEL::Cloud {

namespace {

// A negative value gives an invalid colour, which stands for the default. Otherwise the low 24
// bits count: 0xFF8000 is red 255, green 128, blue 0.
QColor ColourOf(long long value) {
    return value < 0 ? QColor() : QColor(QRgb(static_cast<unsigned>(value) & 0xFFFFFFu));
}

} // namespace

CColorListCtrl::CColorListCtrl(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent) {}

// Find returns the earliest entry, so a second entry for the same cell changes nothing on screen
// until RemoveColorItems has dropped the first.
void CColorListCtrl::AddColorItem(const CColorListItem& item) {
    m_items.push_back(item);
    Apply(item.row, item.column);
}

// Drops duplicates of the cell as well; Apply then finds no entry and puts the cell back to the
// default colours.
void CColorListCtrl::RemoveColorItems(int row, int column) {
    m_items.erase(
        std::remove_if(m_items.begin(), m_items.end(),
                       [&](const CColorListItem& item) { return item.row == row && item.column == column; }),
        m_items.end());
    Apply(row, column);
}

// Walks the whole grid rather than the entries, so colours set on a cell by other means are reset
// too.
void CColorListCtrl::ClearColorItems() {
    m_items.clear();
    for (int row = 0; row < rowCount(); ++row)
        for (int column = 0; column < columnCount(); ++column)
            if (QTableWidgetItem* cell = item(row, column)) {
                cell->setData(Qt::ForegroundRole, QVariant());
                cell->setData(Qt::BackgroundRole, QVariant());
            }
}

const CColorListItem* CColorListCtrl::Find(int row, int column) const {
    for (const CColorListItem& item : m_items)
        if (item.row == row && item.column == column)
            return &item;
    return nullptr;
}

// A cell that does not exist compares as empty text, so it equals an empty cell and sorts before
// one with text.
int CColorListCtrl::OnCompareItems(int first, int second, int column) const {
    const QTableWidgetItem* a = item(first, column);
    const QTableWidgetItem* b = item(second, column);
    return QString::compare(a != nullptr ? a->text() : QString(), b != nullptr ? b->text() : QString(),
                            Qt::CaseSensitive);
}

QColor CColorListCtrl::OnGetCellTextColor(int row, int column) const {
    const CColorListItem* found = Find(row, column);
    return found != nullptr ? ColourOf(found->textColour) : QColor();
}

QColor CColorListCtrl::OnGetCellBkColor(int row, int column) const {
    const CColorListItem* found = Find(row, column);
    return found != nullptr ? ColourOf(found->backColour) : QColor();
}

void CColorListCtrl::Apply(int row, int column) {
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr)
        return;
    const QColor text = OnGetCellTextColor(row, column);
    const QColor back = OnGetCellBkColor(row, column);
    // An empty QVariant removes the role's value, which lets the view use its own colours; an
    // invalid QColor is therefore never stored.
    cell->setData(Qt::ForegroundRole, text.isValid() ? QVariant(text) : QVariant());
    cell->setData(Qt::BackgroundRole, back.isValid() ? QVariant(back) : QVariant());
}

void CColorListCtrl::ApplyColors() {
    for (const CColorListItem& item : m_items)
        Apply(item.row, item.column);
}

} // namespace QEL::Cloud
