/*
 * Runs two independent Qt timers that report to one callback with the id 1 or 2. An id without a
 * timer makes Start and Stop do nothing and Period return 0.
 */
#include "curve/internal/CContainerTimers.h"

#include <QTimer>

namespace QEL::VY7::Curve {

CContainerTimers::CContainerTimers(std::function<void(unsigned)> onTimeout)
    : m_sweep(std::make_unique<QTimer>()), m_autoScroll(std::make_unique<QTimer>()) {
    m_sweep->setTimerType(Qt::PreciseTimer);
    m_autoScroll->setTimerType(Qt::PreciseTimer);
    // With the timer as context object, the connection ends together with it.
    QObject::connect(m_sweep.get(), &QTimer::timeout, m_sweep.get(), [onTimeout] { onTimeout(1); });
    QObject::connect(m_autoScroll.get(), &QTimer::timeout, m_autoScroll.get(), [onTimeout] { onTimeout(2); });
}

CContainerTimers::~CContainerTimers() = default;

QTimer* CContainerTimers::TimerOf(unsigned id) const {
    if (id == 1)
        return m_sweep.get();
    if (id == 2)
        return m_autoScroll.get();
    return nullptr;
}

void CContainerTimers::Start(unsigned id, int periodMs) {
    // Periods below 1 ms are raised to 1, so a running timer does not report the 0 that Period
    // uses for a stopped one.
    if (QTimer* timer = TimerOf(id))
        timer->start(periodMs < 1 ? 1 : periodMs);
}

void CContainerTimers::Stop(unsigned id) {
    if (QTimer* timer = TimerOf(id))
        timer->stop();
}

int CContainerTimers::Period(unsigned id) const {
    const QTimer* timer = TimerOf(id);
    return timer && timer->isActive() ? timer->interval() : 0;
}

} // namespace QEL::VY7::Curve
