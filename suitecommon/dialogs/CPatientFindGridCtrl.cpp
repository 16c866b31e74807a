/*
 * Writes the cell through CGrid and then copies the same text to the item's tool tip, if the table
 * has an item there.
 */
#include "suitecommon/dialogs/CPatientFindGridCtrl.h"

#include <QTableWidget>

namespace QEL::VY7::Common {

CPatientFindGridCtrl::CPatientFindGridCtrl(QWidget* parent) : UI::CGrid(parent) {}

void CPatientFindGridCtrl::SetCellText(int row, int column, const std::string& text) {
    SetText(row, column, text);
    if (QTableWidgetItem* item = GetTable()->item(row, column))
        item->setToolTip(QString::fromStdString(text));
}

} // namespace QEL::VY7::Common
