#pragma once
// Internal: where the ticks of a curve's time axis fall. Works in whole
// milliseconds of clock time so that ticks sit on round clock times.

#include "curve/curve_export.h"

#include <cstdint>
#include <vector>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CTimeAxisTicks {
public:
    struct Tick {
        std::int64_t clockMs; // ms since the OLE epoch 1899-12-30
        bool major;
    };

    // Chooses the minor step for a span of `spanMs` over `plotWidth` pixels.
    CTimeAxisTicks(int spanMs, int plotWidth);

    int MinorStepSeconds() const { return m_stepSeconds; }
    int TicksPerMajor() const { return m_ticksPerMajor; }

    // Ticks strictly after start up to end (OLE dates of the range edges).
    std::vector<Tick> Ticks(double startOleDate, double endOleDate) const;

    static std::int64_t OleDateToClockMs(double oleDate);
    // "%H:%M" of a clock time.
    static void HourMinute(std::int64_t clockMs, int& hour, int& minute);

private:
    int m_stepSeconds;
    int m_ticksPerMajor;
};

} // namespace QEL::VY7::Curve
