#pragma once
// How breathing looks at one instant in and after a respiratory event: the
// factors on flow, thermistor and effort, the phase of the abdomen against
// the chest (paradox) and the flattening of the inspiration. Events ramp in
// and out over 1.5 s; recovery breaths are a quarter deeper at first and
// back to normal within about three breaths, so that they do not move the
// baseline of a later event.

#include "tools/src/synth-night/SynthEvent.h"

namespace QEL::Tools::SynthNight {

struct Breathing {
    double flow = 1.0;
    double thermistor = 1.0;
    double effort = 1.0;
    double paradoxRad = 0.0;
    double flattening = 0.0;
};

class CRespEventShape {
public:
    static constexpr double kRampS = 1.5;
    static constexpr double kRecoveryS = 20.0;
    // Share of a mixed apnea without effort.
    static constexpr double kMixedCentralShare = 0.4;

    // `e` null: normal breathing.
    static Breathing During(const SynthEvent* e, double t);
};

} // namespace QEL::Tools::SynthNight
