#pragma once
// The message a curve object sends or posts to its listener: a numbered
// message with two word parameters, delivered as a Qt event.

#include "curve/curve_export.h"

#include <QEvent>

#include <cstdint>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXNotifyEvent : public QEvent {
public:
    CKXNotifyEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    // The Qt event type every notification carries.
    static QEvent::Type EventType();

    unsigned Message() const { return m_message; }
    std::uintptr_t WParam() const { return m_wParam; }
    std::intptr_t LParam() const { return m_lParam; }

private:
    unsigned m_message;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

} // namespace QEL::VY7::Curve
