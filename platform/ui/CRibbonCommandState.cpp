/*
 * Counts a set field even when its value is false or empty.
 */
#include "platform/ui/CRibbonCommandState.h"

namespace QEL::UI {

bool CRibbonCommandState::IsAnswered() const {
    return m_enabled.has_value() || m_checked.has_value() || m_radio.has_value() || m_text.has_value();
}

} // namespace QEL::UI
