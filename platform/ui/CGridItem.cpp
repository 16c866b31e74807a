#include "platform/ui/CGridItem.h"

namespace QEL::UI {

CGridItem::CGridItem(GridSortOrder order) : QTableWidgetItem(UserType), m_order(order) {}

QTableWidgetItem* CGridItem::clone() const {
    return new CGridItem(*this);
}

bool CGridItem::operator<(const QTableWidgetItem& other) const {
    if (m_order == GridSortOrder::Integer) {
        // A text that is no number sorts as 0, as the old grids did.
        bool ok = false;
        const long long mine = data(Qt::EditRole).toLongLong(&ok);
        const long long theirs = other.data(Qt::EditRole).toLongLong(&ok);
        return mine < theirs;
    }
    return QString::localeAwareCompare(text().toCaseFolded(), other.text().toCaseFolded()) < 0;
}

} // namespace QEL::UI
