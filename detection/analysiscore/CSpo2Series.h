#pragma once
// Oxygen saturation as one value per second, with the artefacts of pulse
// oximetry turned into gaps, as in published oximetry processing (Levy et
// al. 2021, the "pobm" toolbox): values below 50 % or above 100 % (probe off,
// the oximeter's "no value" codes) and jumps of more than 4 % per second
// against the last good value. A gap is never part of an event.
//
// Stored SpO2 samples are plain percent values. At rates above 1 per second
// the good samples of each second are averaged.

#include "detection/analysiscore/analysiscore_export.h"

#include <vector>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CSpo2Series {
public:
    static constexpr double kLowest = 50.0;
    static constexpr double kHighest = 100.0;
    static constexpr double kMaxJumpPerSecond = 4.0;

    // A rate below 1 counts as 1 per second.
    explicit CSpo2Series(int rateHz = 1);

    int Rate() const { return m_rate; }
    // Whole seconds so far; a second cut by a block end counts once complete.
    int Seconds() const { return static_cast<int>(m_values.size()); }
    // Per second; NaN marks a gap.
    const std::vector<float>& Values() const { return m_values; }

    void Append(const unsigned short* samples, int count);
    // A stretch without samples: whole seconds of gap (rounded to the nearest).
    void AppendGap(double seconds);
    void Clear();

    static bool IsGap(float value);

private:
    void CloseSecond();

    int m_rate;
    std::vector<float> m_values;
    double m_sum = 0.0;
    int m_good = 0;
    int m_taken = 0;
    // Last accepted value and the second it belongs to, for the jump test.
    double m_lastGood = 0.0;
    int m_lastGoodSecond = -1;
};

} // namespace QEL::AnalysisCore
