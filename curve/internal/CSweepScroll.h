#pragma once
// Internal: the two moving states of a curve window beside its two timers:
// the realtime sweep of a live recording (timer 1: the refresh line follows
// the clock, strips are drawn as data comes, the page turns at its end) and
// the auto-scroll of a review (timer 2: the range moves by steps, data is
// asked of the handler, the run ends with the data).

#include "curve/curve_export.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>

namespace QEL::VY7::Curve {

class CContainerTimers;
class CKXContainer;

class CURVE_EXPORT CSweepScroll {
public:
    // `onTimeout` receives every timeout (1 or 2) and passes it to the window.
    CSweepScroll(CKXContainer& window, std::function<void(unsigned)> onTimeout);
    ~CSweepScroll();
    CSweepScroll(const CSweepScroll&) = delete;
    CSweepScroll& operator=(const CSweepScroll&) = delete;

    void SetClock(std::function<std::uint32_t()> clock) { m_clock = std::move(clock); }
    std::uint32_t Now() const;
    // The axis changed now: the sweep measures from this tick.
    void StampAxisChange() { m_axisChangeTick = Now(); }
    std::uint32_t AxisChangeTick() const { return m_axisChangeTick; }
    int Deviation() const { return m_deviation; }

    static int RealtimePeriod(int spanMs, int plotWidthPx);
    static int AutoScrollStep(int spanMs, int direction);

    void AdjustRefreshFrequency();
    int TimerPeriod(unsigned id) const;
    void RealtimeTick();

    // 0 when refused: a gesture is under way, or the step or period is not usable.
    int StartAutoScroll(int periodMs, int step);
    void StopAutoScroll(int byEnd);
    void AutoScrollTick();
    bool IsAutoScrolling() const { return m_autoScrollRunning != 0; }
    int AutoScrollState() const;
    int AutoScrollStep() const { return m_autoScrollStep; }

private:
    CKXContainer& m_window;
    std::unique_ptr<CContainerTimers> m_timers;
    std::function<std::uint32_t()> m_clock;
    std::uint32_t m_axisChangeTick = 0;
    int m_realtimePeriodMs = 41;
    int m_deviation = 0;
    int m_autoScrollStep = 0;
    int m_autoScrollRunning = 0;
    int m_autoScrollLimit = INT_MIN;
};

} // namespace QEL::VY7::Curve
