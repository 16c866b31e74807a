#include "tools/src/synth-night/CRespEventShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QEL::Tools::SynthNight {

namespace {

constexpr double kOvershoot = 0.25;
constexpr double kOvershootDecayS = 3.0;
// A hypopnea's thermistor falls less than its pressure flow.
constexpr double kThermistorShareOfHypopnea = 0.6;

} // namespace

Breathing CRespEventShape::During(const SynthEvent* e, double t) {
    Breathing b;
    if (e == nullptr) {
        return b;
    }
    const double start = e->startS;
    const double end = e->EndS();
    const double r =
        std::clamp((t - start) / kRampS, 0.0, 1.0) * std::clamp((end + 0.5 - t) / kRampS, 0.0, 1.0);
    const double recovery = t > end ? kOvershoot * std::exp(-(t - end) / kOvershootDecayS) : 0.0;
    const double drop = e->extra;
    const bool hypopnea = e->subtype == EventCodes::kHypopnea;
    b.flow = (1.0 - drop * r) * (1.0 + recovery);
    b.thermistor = (1.0 - (hypopnea ? kThermistorShareOfHypopnea * drop : drop) * r) * (1.0 + recovery);
    switch (e->subtype) {
        case EventCodes::kObstructiveApnea: // effort goes on, rising, chest and belly in antiphase
            b.effort = 1.0 + 0.3 * r * std::clamp((t - start) / e->durationS, 0.0, 1.0);
            b.paradoxRad = std::numbers::pi * r;
            break;
        case EventCodes::kCentralApnea: // no effort at all
            b.effort = 1.0 - 0.97 * r;
            break;
        case EventCodes::kMixedApnea: { // central first, obstructive after
            const double split = start + kMixedCentralShare * e->durationS;
            const double obstructive = std::clamp((t - split) / kRampS, 0.0, 1.0);
            b.effort = 1.0 - 0.97 * r * (1.0 - obstructive);
            b.paradoxRad = std::numbers::pi * r * obstructive;
            break;
        }
        default: // obstructive hypopnea: flow limited, effort on, belts slightly out of phase
            b.effort = 1.0 - 0.25 * r;
            b.paradoxRad = 0.6 * r;
            b.flattening = r;
            break;
    }
    b.effort *= 1.0 + recovery;
    return b;
}

} // namespace QEL::Tools::SynthNight
