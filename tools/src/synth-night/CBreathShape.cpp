/*
 * Computes airflow and belt movement at a point of the breath from half sine and cosine arcs, one
 * for inspiration and one for expiration, that meet at kInspiration.
 */
#include "tools/src/synth-night/CBreathShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QEL::Tools::SynthNight {

namespace {

// A limited inspiration reaches its plateau at this share of the peak flow rise.
constexpr double kPlateauRise = 1.8;

double Wrap(double u) {
    // Rounding down also brings negative phases into range: -0.25 becomes 0.75.
    return u - std::floor(u);
}

} // namespace

double CBreathShape::Flow(double u, double flattening) {
    u = Wrap(u);
    if (u < kInspiration) {
        const double s = std::sin(std::numbers::pi * u / kInspiration);
        // Clipped at 1 from u = 0.075 to 0.325, which makes the flat top.
        const double plateau = std::min(1.0, kPlateauRise * s);
        return (1.0 - flattening) * s + flattening * plateau;
    }
    return -kInspiration / (1.0 - kInspiration) *
           std::sin(std::numbers::pi * (u - kInspiration) / (1.0 - kInspiration));
}

double CBreathShape::Effort(double u) {
    u = Wrap(u);
    if (u < kInspiration) {
        return -std::cos(std::numbers::pi * u / kInspiration);
    }
    return std::cos(std::numbers::pi * (u - kInspiration) / (1.0 - kInspiration));
}

} // namespace QEL::Tools::SynthNight
