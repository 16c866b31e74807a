#pragma once
// Plans a whole night from the options: hypnogram, positions, breathing, heart
// beats, SpO2 and every scored event, so that rendering only has to draw.

#include "tools/src/synth-night/SynthChannel.h"
#include "tools/src/synth-night/SynthOptions.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <vector>

namespace QEL::Tools::SynthNight {

class CNightPlanner {
public:
    // Events are put on the channels of `channels` that carry them; a kind
    // whose channel the model lacks is not planned.
    static SynthPlan Plan(const SynthOptions& options, const std::vector<SynthChannel>& channels);
};

} // namespace QEL::Tools::SynthNight
