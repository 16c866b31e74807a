#pragma once
// The grid of the patient search: a CGrid whose cells show their whole text
// as a tool tip, so a long address or remark can be read in a narrow column.

#include "platform/ui/CGrid.h"
#include "suitecommon/suitecommon_export.h"

#include <string>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CPatientFindGridCtrl : public UI::CGrid {
    Q_OBJECT
public:
    explicit CPatientFindGridCtrl(QWidget* parent = nullptr);

    void SetCellText(int row, int column, const std::string& text);
};

} // namespace QEL::VY7::Common
