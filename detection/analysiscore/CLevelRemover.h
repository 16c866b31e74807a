#pragma once
// The slow level of a signal (the electrode's DC offset and its drift)
// taken off before a detector looks at it: each sample minus the centred
// triangular moving mean around it, two boxcars of `boxSamples` one after
// the other (2 x box - 1 samples in all). Linear phase, no delay left in the
// output: value n is sample n minus the mean of the samples about it. A
// constant offset is taken off exactly (the output is the same to the last
// bit), a linear drift too, and slower waves the less the slower they are:
// the gain is 1 - sinc^2(f x box), nothing at 0 Hz, within 1.6 % of one
// from 1.25 / box Hz up.
//
// Streaming: value n comes out once sample n + Delay() has come. Before
// the first sample the first sample stands for the signal; Flush ends the
// stream as if the last sample went on, without changing the state.
// Stored samples (32768 for zero, one step per unit): the sums are whole
// numbers, so nothing drifts over a night.

#include "detection/analysiscore/analysiscore_export.h"

#include <cstdint>
#include <vector>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CLevelRemover {
public:
    // Each boxcar `boxSamples` long, made odd (one more) and at least 1.
    explicit CLevelRemover(int boxSamples);

    int BoxSamples() const { return m_box; }
    // Look-ahead in samples: box - 1.
    int Delay() const { return m_box - 1; }
    // Values out so far: samples fed - Delay(), at least 0.
    std::int64_t Outputs() const { return m_outputs; }

    // Appends the values the samples complete to `out`.
    void Process(const unsigned short* samples, int n, std::vector<double>& out);
    // Appends the values still held back (Delay() of them once anything was fed).
    void Flush(std::vector<double>& out) const;

private:
    void Push(std::int64_t x, std::vector<double>& out);

    int m_box;
    // Samples fed; values out.
    std::int64_t m_count = 0;
    std::int64_t m_outputs = 0;
    // Rings of box + 1 by sample index k: the samples k - box .. k, and the
    // first boxcar's sums centred box / 2 samples earlier.
    std::vector<std::int64_t> m_samples;
    std::vector<std::int64_t> m_sums;
    // The second boxcar's sum over the first one's sums, centred on the
    // sample of the next value out: box^2 times its level.
    std::int64_t m_level = 0;
};

} // namespace QEL::AnalysisCore
