#pragma once
// A plausible hypnogram: wake, then NREM/REM cycles of about 90 minutes with
// N3 early in the night, REM growing longer towards morning and brief
// awakenings; and body-position runs that change mostly at awakenings.

#include "tools/src/synth-night/CSynthRandom.h"

#include <vector>

namespace QEL::Tools::SynthNight {

class CHypnogramBuilder {
public:
    // One stage number per 30-s epoch.
    static std::vector<int> BuildStages(int epochs, CSynthRandom& random);
    // One position value per epoch.
    static std::vector<int> BuildPositions(const std::vector<int>& stages, CSynthRandom& random);
};

} // namespace QEL::Tools::SynthNight
