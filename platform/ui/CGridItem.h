#pragma once
// A cell of a CGrid that sorts as its column says: by whole number or by
// text (case-insensitive, locale-aware).

#include "platform/ui/platformui_export.h"

#include <QTableWidgetItem>

namespace QEL::UI {

enum class GridSortOrder { Text, Integer };

class PLATFORMUI_EXPORT CGridItem : public QTableWidgetItem {
public:
    explicit CGridItem(GridSortOrder order);

    GridSortOrder GetSortOrder() const { return m_order; }
    QTableWidgetItem* clone() const override;
    bool operator<(const QTableWidgetItem& other) const override;

private:
    GridSortOrder m_order;
};

} // namespace QEL::UI
