#pragma once
// The time base of a detector: seconds counted from the first sample fed,
// per channel. A block of samples advances a channel by its count divided by
// the rate. A record that brings no samples (a block that could not be read)
// advances it by the duration the other records of the same call show, and a
// call without any samples by one hour, the block length of the analysis
// passes, so that a missing hour never shifts the rest of the night.

#include "detection/analysiscore/analysiscore_export.h"

#include <cstdint>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CChannelClock {
public:
    static constexpr double kPassBlockSeconds = 3600.0;

    // A rate below or at 0 counts as 1 per second.
    explicit CChannelClock(double rateHz = 1.0);

    double Rate() const { return m_rate; }
    // Time of the next sample to come.
    double Now() const { return m_baseSeconds + static_cast<double>(m_samples) / m_rate; }
    // Time of sample `index` of the block about to be fed.
    double TimeOf(std::int64_t index) const {
        return m_baseSeconds + static_cast<double>(m_samples + index) / m_rate;
    }
    // Samples fed since the start or the last jump.
    std::int64_t Samples() const { return m_samples; }

    void AdvanceSamples(std::int64_t count);
    // Jumps over a stretch without samples.
    void AdvanceSeconds(double seconds);
    void Reset();

    // Duration of one call from the seconds each of its records shows (0 for
    // an empty record): the longest, or one block when every record is empty.
    static double CallSeconds(const double* recordSeconds, int count);

private:
    double m_rate;
    double m_baseSeconds = 0.0;
    std::int64_t m_samples = 0;
};

} // namespace QEL::AnalysisCore
