/*
 * Chooses a tick spacing from a fixed table and lists the ticks of a time range. The constructor
 * settles the minor step and the number of steps per major tick; Ticks then walks a grid anchored
 * to the full hour, so the ticks keep their clock times while the range scrolls.
 */
#include "curve/internal/CTimeAxisTicks.h"

#include <cmath>

namespace QEL::VY7::Curve {

namespace {
constexpr int kSteps[] = {1, 10, 30, 60, 300, 900, 1800, 3600};
// Paired by index with kSteps. Each product divides 3600 seconds, so major ticks meet every full
// hour.
constexpr int kTicksPerMajor[] = {5, 6, 10, 5, 6, 4, 2, 1};
constexpr std::int64_t kMsPerHour = 3600000;
constexpr std::int64_t kMsPerDay = 86400000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

CTimeAxisTicks::CTimeAxisTicks(int spanMs, int plotWidth) {
    const int count = static_cast<int>(std::size(kSteps));
    int chosen = count - 1;
    for (int i = 0; i < count; ++i) {
        // Takes the finest step with fewer than one tick per 10 pixels. For 600000 ms over 500
        // pixels, 600 and 60 are too many, 20 fits: 30 s steps.
        if ((spanMs / 1000) / kSteps[i] < plotWidth / 10) {
            chosen = i;
            break;
        }
    }
    m_stepSeconds = kSteps[chosen];
    m_ticksPerMajor = kTicksPerMajor[chosen];
}

std::int64_t CTimeAxisTicks::OleDateToClockMs(double oleDate) {
    return std::llround(oleDate * static_cast<double>(kMsPerDay));
}

void CTimeAxisTicks::HourMinute(std::int64_t clockMs, int& hour, int& minute) {
    const std::int64_t msOfDay = clockMs - FloorDiv(clockMs, kMsPerDay) * kMsPerDay;
    hour = static_cast<int>(msOfDay / kMsPerHour);
    minute = static_cast<int>((msOfDay % kMsPerHour) / 60000);
}

std::vector<CTimeAxisTicks::Tick> CTimeAxisTicks::Ticks(double startOleDate, double endOleDate) const {
    std::vector<Tick> ticks;
    const std::int64_t start = OleDateToClockMs(startOleDate);
    const std::int64_t end = OleDateToClockMs(endOleDate);
    const std::int64_t stepMs = static_cast<std::int64_t>(m_stepSeconds) * 1000;
    const std::int64_t majorMs = stepMs * m_ticksPerMajor;
    const std::int64_t hourStart = FloorDiv(start, kMsPerHour) * kMsPerHour;
    std::int64_t tick = hourStart + FloorDiv(start - hourStart, majorMs) * majorMs;
    // Counting begins on a major tick at or before start, so ticks that are not emitted still keep
    // the major rhythm.
    for (std::int64_t count = 0; tick <= end; tick += stepMs, ++count) {
        if (tick > start)
            ticks.push_back({tick, count % m_ticksPerMajor == 0});
    }
    return ticks;
}

} // namespace QEL::VY7::Curve
