/*
 * Turns a page span, a curve id and a sample rate into a point limit and a trim size. The history
 * rule shortens the span through HistorySpan, then hands it to Live, so both rules share one
 * formula. Sums run in 64 bits and are clamped to 0..INT_MAX on the way out.
 */
#include "suitecommon/review/internal/CPointBudget.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace QEL::VY7::Common {

namespace {

int Clamp(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

} // namespace

void CPointBudget::Live(int spanMs, unsigned curveId, int rate, int& maxPoints, int& delPoints) {
    if (rate <= 0) {
        maxPoints = 0;
        delPoints = 0;
        return;
    }
    // Part seconds round up, so 60001 ms counts as 61 s.
    std::int64_t s = (static_cast<std::int64_t>(spanMs) + 999) / 1000;
    if (s < 30)
        s = 30;
    const std::int64_t d = (s + 2) / 5 + 3 * static_cast<std::int64_t>(curveId);
    maxPoints = Clamp((s + 2 + d) * rate);
    delPoints = Clamp(d * rate);
}

int CPointBudget::HistorySpan(int spanMs, int rate, int screenColumns) {
    const std::int64_t span = std::max(spanMs, 0);
    const std::int64_t r = std::max(rate, 1);
    const std::int64_t w = std::max(screenColumns, 1);
    // Samples per kept point, in one 64-bit expression: the rate may exceed 1000 Hz.
    const std::int64_t k = std::max<std::int64_t>(2 * span * r / (1000 * w), 1);
    // Kept points, rounded up, plus one for every 5 s of span.
    const std::int64_t n = (r * (span / 1000) + k - 1) / k + span / 5000;
    const std::int64_t t = ((2 * n + r - 1) / r) * 1000;
    return Clamp(std::min(t, span));
}

void CPointBudget::History(int spanMs, unsigned curveId, int rate, int screenColumns, bool scrolling,
                           int& maxPoints, int& delPoints) {
    if (rate <= 0) {
        maxPoints = 0;
        delPoints = 0;
        return;
    }
    Live(HistorySpan(spanMs, rate, screenColumns), curveId, rate, maxPoints, delPoints);
    if (scrolling) {
        // Live has already clamped its result, so the product is widened and clamped again.
        maxPoints = Clamp(static_cast<std::int64_t>(maxPoints) * 4);
        delPoints = Clamp(static_cast<std::int64_t>(delPoints) * 4);
    }
}

} // namespace QEL::VY7::Common
