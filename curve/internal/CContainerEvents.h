#pragma once
// Internal: passes the Qt input events of a curve window or magnifier window
// on to its container, the way both windows share it.

#include "curve/curve_export.h"

class QEvent;
class QWidget;

namespace QEL::VY7::Curve {

class CKXContainer;

class CURVE_EXPORT CContainerEvents {
public:
    // True when the event was one of the container's (paint, size, mouse,
    // wheel, leave, focus); the caller then returns true from event().
    static bool Dispatch(QWidget* window, CKXContainer* container, QEvent* event);
};

} // namespace QEL::VY7::Curve
