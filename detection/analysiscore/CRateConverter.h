#pragma once
// Brings a signal from one whole-number sample rate to another: a
// windowed-sinc low-pass (Kaiser window) evaluated at every output instant,
// a polyphase filter of the rational ratio to / from. The cut-off lies below
// the lower of the two Nyquist frequencies, so nothing above the new rate's
// Nyquist folds back (anti-aliasing) and an upsampled signal gains no images.
//
// The conversion has no delay: output sample k lies at k / to seconds after
// input sample 0, and each output's taps sum to 1 (a constant stays itself).
// Past the ends of the input the first and last samples are held.

#include "detection/analysiscore/analysiscore_export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CRateConverter {
public:
    // Rates in samples per second; a rate below 1 gives a converter that is
    // not usable (IsUsable false, Run writes nothing).
    CRateConverter(int fromRate, int toRate);

    bool IsUsable() const { return m_up > 0; }
    // The same rate on both sides: Run copies.
    bool IsIdentity() const { return m_up == 1 && m_down == 1; }

    // Outputs for `inputs` samples: the instants k / to within the time the
    // input covers, k / to < inputs / from (one second gives `to` samples).
    std::size_t OutputCount(std::size_t inputs) const;

    void Run(const double* in, std::size_t count, std::vector<double>& out) const;
    // Stored samples, 32768 for zero: rounded to the nearest step and held
    // within 0 .. 65535.
    void Run(const std::uint16_t* in, std::size_t count, std::vector<std::uint16_t>& out) const;

private:
    template <typename Sample>
    double Output(const Sample* in, std::size_t count, std::size_t k, double offset) const;

    // Ratio to / from in lowest terms.
    long long m_up = 0;
    long long m_down = 0;
    // Taps of each phase: tap j of phase p weighs input n0 - m_half + 1 + j
    // for the output at n0 + p / m_up.
    int m_half = 0;
    std::vector<double> m_taps;
};

} // namespace QEL::AnalysisCore
