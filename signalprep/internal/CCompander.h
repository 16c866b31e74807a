#pragma once
// Piecewise-linear companding curve that squeezes large EEG and EOG
// amplitudes into a narrow stored range. Works on the magnitude and keeps the
// sign. Note the step from 6800 (at 12000) to 7000 (at 12001): stored files
// depend on it, so it stays.

#include <cstdint>

namespace QEL::SignalPrep {

class CCompander {
public:
    static int Apply(int x) {
        // Raw samples are 24-bit; the 64-bit magnitude keeps INT_MIN defined.
        const int64_t magnitude = x < 0 ? -static_cast<int64_t>(x) : x;
        int64_t y;
        if (magnitude <= 4000) {
            y = magnitude;
        } else if (magnitude <= 8000) {
            y = Segment(magnitude, 4000, 0.5, 4000);
        } else if (magnitude <= 12000) {
            y = Segment(magnitude, 8000, 0.2, 6000);
        } else if (magnitude <= 18000) {
            y = Segment(magnitude, 12000, 0.05, 7000);
        } else if (magnitude <= 28000) {
            y = Segment(magnitude, 18000, 0.02, 7300);
        } else {
            y = Segment(magnitude, 28000, 0.004, 7500);
        }
        return static_cast<int>(x < 0 ? -y : y);
    }

private:
    static int64_t Segment(int64_t magnitude, int64_t knee, double slope, int64_t offset) {
        return static_cast<int64_t>(static_cast<double>(magnitude - knee) * slope) + offset;
    }
};

} // namespace QEL::SignalPrep
