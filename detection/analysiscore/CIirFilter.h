#pragma once
// An IIR filter as a cascade of second-order sections (transposed direct
// form II), applied block by block with its state carried across calls, and
// the Butterworth designs the detectors use (bilinear transform with the
// cut-off pre-warped, so the -3 dB point lies exactly at the cut-off).
//
// IIR filters bend the phase: use them where a lag of a fraction of a
// period does not matter (envelopes, noise floors), and the linear-phase
// CStreamFir where event times are read off the output.

#include "detection/analysiscore/analysiscore_export.h"

#include <vector>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CIirFilter {
public:
    // One section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 (a0 is 1).
    struct Section {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // A filter that passes its input through.
    CIirFilter() = default;
    explicit CIirFilter(std::vector<Section> sections);

    // Butterworth filters of `order` (1 to 16) poles; the cut-off must lie
    // strictly between 0 and half the rate, otherwise the filter passes its
    // input through (IsPassThrough()).
    static CIirFilter ButterworthLowPass(int order, double cutoffHz, double rateHz);
    static CIirFilter ButterworthHighPass(int order, double cutoffHz, double rateHz);
    // High-pass at `lowHz` followed by low-pass at `highHz`, `order` each.
    static CIirFilter ButterworthBandPass(int order, double lowHz, double highHz, double rateHz);

    bool IsPassThrough() const { return m_sections.empty(); }
    const std::vector<Section>& Sections() const { return m_sections; }

    // Sets the state as if `value` had been fed for ever (no start-up step).
    void StartAt(double value);
    void Reset();

    double Step(double x);
    // n outputs for n inputs; `out` may be `in`.
    void Process(const double* in, int n, double* out);

private:
    std::vector<Section> m_sections;
    // Two state values per section.
    std::vector<double> m_state;
};

} // namespace QEL::AnalysisCore
