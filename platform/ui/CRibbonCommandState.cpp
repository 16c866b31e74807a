#include "platform/ui/CRibbonCommandState.h"

namespace QEL::UI {

bool CRibbonCommandState::IsAnswered() const {
    return enabled_.has_value() || checked_.has_value() || radio_.has_value() || text_.has_value();
}

} // namespace QEL::UI
