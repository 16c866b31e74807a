#pragma once
// The cloud data list's table: a report-view list whose cells may carry their
// own text and background colours (CColorListItem, -1 = the list's default),
// with a case-sensitive text comparison of two rows in a column for sorting.
// A colour is the one of the first item naming that row and column.

#include "suitecommon/suitecommon_export.h"

#include <QColor>
#include <QTableWidget>

#include <vector>

namespace QEL::Cloud {

struct CColorListItem {
    int column = 0;
    int row = 0;
    long long textColour = -1; // 0xRRGGBB, -1: the list's default
    long long backColour = -1;
};

class SUITECOMMON_EXPORT CColorListCtrl : public QTableWidget {
    Q_OBJECT
public:
    CColorListCtrl(int rows, int columns, QWidget* parent = nullptr);

    // Adds a coloured cell and shows it at once when the cell exists.
    void AddColorItem(const CColorListItem& item);
    // Forgets the colours of one cell (a row whose status changed).
    void RemoveColorItems(int row, int column);
    // Forgets every coloured cell (a list filled again starts without colours).
    void ClearColorItems();
    const std::vector<CColorListItem>& GetColorItems() const { return m_items; }

    // <0, 0 or >0: the texts of rows `first` and `second` in `column`, case-sensitive.
    int OnCompareItems(int first, int second, int column) const;
    // The cell's colours; an invalid colour is the list's default.
    QColor OnGetCellTextColor(int row, int column) const;
    QColor OnGetCellBkColor(int row, int column) const;
    // Shows the stored colours on the cells there are now.
    void ApplyColors();

private:
    const CColorListItem* Find(int row, int column) const;
    void Apply(int row, int column);

    std::vector<CColorListItem> m_items;
};

} // namespace QEL::Cloud
