#pragma once
// Internal: the two timers of a curve window (1 the realtime sweep, 2 the
// auto-scroll) as Qt timers on the GUI thread. Each timeout calls the
// callback with the timer's id.

#include "curve/curve_export.h"

#include <functional>
#include <memory>

class QTimer;

namespace QEL::VY7::Curve {

class CURVE_EXPORT CContainerTimers {
public:
    explicit CContainerTimers(std::function<void(unsigned)> onTimeout);
    ~CContainerTimers();
    CContainerTimers(const CContainerTimers&) = delete;
    CContainerTimers& operator=(const CContainerTimers&) = delete;

    // Restarts timer `id` (1 or 2) with the period; other ids are ignored.
    void Start(unsigned id, int periodMs);
    void Stop(unsigned id);
    // The running period in ms, 0 when stopped.
    int Period(unsigned id) const;

private:
    QTimer* TimerOf(unsigned id) const;
    std::unique_ptr<QTimer> m_sweep;
    std::unique_ptr<QTimer> m_autoScroll;
};

} // namespace QEL::VY7::Curve
