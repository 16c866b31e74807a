#pragma once
// Probe dropouts of the SpO2 channel (value 0 for 10 to 60 s), about one
// every two hours, planned with the bad data: kept two minutes clear of every
// desaturation (so that none lies inside one and the baselines stay whole)
// and a minute clear of every respiratory event.

#include "tools/src/synth-night/CSynthRandom.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <cstdint>

namespace QEL::Tools::SynthNight {

class CSpo2Dropouts {
public:
    static constexpr double kClearOfDesaturationS = 120.0;
    static constexpr double kClearOfRespirationS = 60.0;

    // Adds the dropouts to `plan` (events and the per-second SpO2).
    static void Plan(SynthPlan& plan, std::uint32_t spo2Channel, double hours, CSynthRandom& random);
};

} // namespace QEL::Tools::SynthNight
