#pragma once
// Adds a run of stored samples to a curve as points: every sample, or, for
// long pages, the smallest and the largest of each group of samples (about
// five groups per pixel of the full screen width), in their time order.

#include <cstdint>

namespace QEL::VY7::Curve {
class CKXCurve;
}

namespace QEL::VY7::Common::internal {

class CPointAdder {
public:
    // values[i] belongs to startMs + (firstIndex + i) * 1000 / rate and is
    // drawn as values[i] - zero (32768 for samples held offset by half the
    // range, else 0). A start before the curve's last point clears the curve
    // first; a start one sample after it continues the line. Bit 0 of mode:
    // every sample. Returns the number of points added.
    static int Add(QEL::VY7::Curve::CKXCurve* curve, int startMs, std::int64_t firstIndex,
                   const unsigned short* values, int count, int rate, int join, unsigned int mode,
                   int screenWidthPx, int zero = 0);
    // Samples per min/max group for a curve span.
    static int GroupSize(int spanMs, int rate, int screenWidthPx);
};

} // namespace QEL::VY7::Common::internal
