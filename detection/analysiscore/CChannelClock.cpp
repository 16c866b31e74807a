/*
 * Keeps a channel's time as base seconds plus a count of samples; steps of zero or less are
 * ignored, so only Reset turns it back.
 */
#include "detection/analysiscore/CChannelClock.h"

#include <algorithm>

namespace QEL::AnalysisCore {

// A rate of zero, below zero or NaN becomes 1.
CChannelClock::CChannelClock(double rateHz) : m_rate(rateHz > 0.0 ? rateHz : 1.0) {}

void CChannelClock::AdvanceSamples(std::int64_t count) {
    if (count > 0) {
        m_samples += count;
    }
}

void CChannelClock::AdvanceSeconds(double seconds) {
    if (seconds > 0.0) {
        // Fold the samples into the base so that the count stays small and exact.
        m_baseSeconds = Now() + seconds;
        m_samples = 0;
    }
}

void CChannelClock::Reset() {
    m_baseSeconds = 0.0;
    m_samples = 0;
}

// Without a positive length, or with a null array, kPassBlockSeconds is returned.
double CChannelClock::CallSeconds(const double* recordSeconds, int count) {
    double longest = 0.0;
    for (int i = 0; recordSeconds != nullptr && i < count; ++i) {
        longest = std::max(longest, recordSeconds[i]);
    }
    return longest > 0.0 ? longest : kPassBlockSeconds;
}

} // namespace QEL::AnalysisCore
