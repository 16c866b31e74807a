/*
 * Append gathers in-range samples until a second's worth has been taken, then CloseSecond stores
 * their mean or NaN. AppendGap closes a started second first, so the values stay one per second in
 * time order.
 */
#include "detection/analysiscore/CSpo2Series.h"

#include <cmath>
#include <limits>

namespace QEL::AnalysisCore {

CSpo2Series::CSpo2Series(int rateHz) : m_rate(rateHz >= 1 ? rateHz : 1) {}

bool CSpo2Series::IsGap(float value) {
    return std::isnan(value);
}

void CSpo2Series::Clear() {
    m_values.clear();
    m_sum = 0.0;
    m_good = 0;
    m_taken = 0;
    m_lastGoodSecond = -1;
}

void CSpo2Series::CloseSecond() {
    float value = std::numeric_limits<float>::quiet_NaN();
    const int second = Seconds();
    if (m_good > 0) {
        const double mean = m_sum / m_good;
        // A rejected mean leaves the last good value in place, so the allowance grows: after 96, a
        // 90 one second later is a gap (6 > 4), but two seconds later it passes (6 <= 8).
        const bool jump = m_lastGoodSecond >= 0 &&
                          std::fabs(mean - m_lastGood) > kMaxJumpPerSecond * (second - m_lastGoodSecond);
        if (!jump) {
            value = static_cast<float>(mean);
            m_lastGood = mean;
            m_lastGoodSecond = second;
        }
    }
    m_values.push_back(value);
    m_sum = 0.0;
    m_good = 0;
    m_taken = 0;
}

void CSpo2Series::Append(const unsigned short* samples, int count) {
    for (int i = 0; samples != nullptr && i < count; ++i) {
        const double v = samples[i];
        if (v >= kLowest && v <= kHighest) {
            m_sum += v;
            ++m_good;
        }
        if (++m_taken == m_rate) {
            CloseSecond();
        }
    }
}

void CSpo2Series::AppendGap(double seconds) {
    // The second in progress ends with the data and takes its share of the gap.
    if (m_taken > 0) {
        // At 4 samples per second with 1 taken, a gap of 2.75 s gives 0.75 s to the open second
        // and leaves 2 whole ones.
        seconds -= 1.0 - static_cast<double>(m_taken) / m_rate;
        CloseSecond();
    }
    const long long whole = std::llround(seconds);
    for (long long s = 0; s < whole; ++s) {
        m_values.push_back(std::numeric_limits<float>::quiet_NaN());
    }
}

} // namespace QEL::AnalysisCore
