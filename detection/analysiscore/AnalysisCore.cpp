#include "detection/analysiscore/AnalysisCore.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr int kKindBandPass = 0;
constexpr int kKindBandPassStrict = 2;

double Clamp01(double edge) {
    if (edge < 0.0) {
        return 0.0;
    }
    return edge > 1.0 ? 1.0 : edge;
}

// Ideal low-pass impulse response for an edge given as a fraction of Nyquist,
// at offset `t` samples from the centre.
double IdealLowPass(double edge, double t) {
    if (t == 0.0) {
        return edge;
    }
    const double x = std::numbers::pi * edge * t;
    return std::sin(x) / (std::numbers::pi * t);
}

double GainAt(const double* coeffs, int order, double fractionOfNyquist) {
    const double w = std::numbers::pi * fractionOfNyquist;
    std::complex<double> sum = 0.0;
    for (int n = 0; n < order; ++n) {
        sum += coeffs[n] * std::polar(1.0, -w * n);
    }
    return std::abs(sum);
}

} // namespace

extern "C" int AnalysisCore_DesignFir(double low, double high, int order, double* coeffs, int kind) {
    if (coeffs == nullptr || order < 1 || (kind != kKindBandPass && kind != kKindBandPassStrict)) {
        return 0;
    }
    if (std::isnan(low) || std::isnan(high)) {
        return 0;
    }
    // Callers scale their edges (SignalPrep by 9/7), which can leave Nyquist.
    low = Clamp01(low);
    high = Clamp01(high);
    if (high <= low) {
        return 0;
    }

    const double centre = (order - 1) / 2.0;
    // Computed for one half and mirrored, so the phase is exactly linear.
    for (int n = 0; n < (order + 1) / 2; ++n) {
        const double t = n - centre;
        const double window =
            order == 1 ? 1.0 : 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * n / (order - 1));
        coeffs[n] = window * (IdealLowPass(high, t) - IdealLowPass(low, t));
        coeffs[order - 1 - n] = coeffs[n];
    }

    // The window shrinks the gain; put the pass band back at unity.
    const double referenceEdge = low == 0.0 ? 0.0 : (low + high) / 2.0;
    const double gain = GainAt(coeffs, order, referenceEdge);
    if (gain > 1e-12) {
        for (int n = 0; n < order; ++n) {
            coeffs[n] /= gain;
        }
    }
    return 1;
}
