#pragma once
// The filter chain an analysis pass runs a channel through before detection,
// as the review display builds it: an optional mains notch (the fixed 71-tap
// tables at 250, 50, 25, 8 and 1 Hz, elsewhere one of the same shape designed
// for the rate) and a high-, low- or band-pass FIR stage (25 taps at 50 Hz, 101 at
// 250 Hz, as long in time at other rates, none at 1, 8 and 25 Hz), designed
// and applied by SignalPrep; a stage that does not fit below half the rate is
// left out with a warning. Delay() is the chain's delay d in samples and
// ReadAheadMs() the read-ahead D = ceil(d / rate) s that the pass reads
// before each block.

#include "tools/src/detect-eval/CAnalysisTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {

class CPassFilter {
public:
    // Passes refuse a read-ahead above this.
    static constexpr int kLongestReadAheadMs = 2000;

    // Off stages give no delay; `notchHz` is the study's mains frequency.
    CPassFilter(const ChannelFilter& channel, int rate, int notchHz);

    int Delay() const { return m_notchDelay + m_bandDelay; }
    // Where an input sample comes out: each stage's output m is centred on
    // its input m + 2 x (taps / 2), a sample less than Delay() counts per
    // stage of an odd number of taps. The R-wave supply hands the ECG over
    // at this centre, so beats are not placed late.
    int CentreDelay() const { return m_notchDelay / 2 * 2 + m_bandDelay / 2 * 2; }
    int ReadAheadMs() const;
    bool IsPassThrough() const { return m_notch.empty() && m_band.empty(); }
    // Stages skipped for a setting the chain does not know (as the pass logs it).
    const std::vector<std::string>& Warnings() const { return m_warnings; }

    // Filters `in` into `out` (count - Delay() samples); false when there are
    // too few samples for a stage. Without stages `out` is `in`.
    bool Handle(const std::vector<std::uint16_t>& in, std::vector<std::uint16_t>& out) const;

private:
    static bool Stage(const std::vector<double>& coeffs, const std::vector<std::uint16_t>& in,
                      std::vector<std::uint16_t>& out);

    int m_rate;
    std::vector<double> m_notch;
    std::vector<double> m_band;
    int m_notchDelay = 0;
    int m_bandDelay = 0;
    std::vector<std::string> m_warnings;
};

} // namespace QEL::Tools::DetectEval
