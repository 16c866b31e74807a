/*
 * Gives notifications one shared Qt event type, registered on first use, because every further
 * registration would yield a different number.
 */
#include "curve/CKXNotifyEvent.h"

namespace QEL::VY7::Curve {

CKXNotifyEvent::CKXNotifyEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

QEvent::Type CKXNotifyEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace QEL::VY7::Curve
