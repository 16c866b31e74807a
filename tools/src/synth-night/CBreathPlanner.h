#pragma once
// Breath by breath: each breath's length varies by up to 12 % around the
// rate of the moment and its depth by about 15 % (a slow drift and a
// breath-to-breath part), and each belt adds 6 % of its own. As real nights
// breathe (--rich-background), the depth varies by about twice that, the
// belts by 15 % each, and a sigh (one breath half again as deep) comes every
// few minutes. The breathing
// phase of every second follows from the breaths, so that everything else
// keyed to breathing (snores, the heart's sinus arrhythmia) meets them.

#include "tools/src/synth-night/CSynthRandom.h"
#include "tools/src/synth-night/SynthBreath.h"

#include <vector>

namespace QEL::Tools::SynthNight {

class CBreathPlanner {
public:
    // Breaths covering `seconds` from the rate of each second (Hz); `real`:
    // the breath-to-breath variability of real nights.
    static std::vector<SynthBreath> Plan(const std::vector<double>& rateHz, CSynthRandom& random,
                                         bool real = false);
    // Breathing phase in cycles at the start of each second and the rate of
    // the breath under way, from the breaths.
    static void Phases(const std::vector<SynthBreath>& breaths, int seconds, std::vector<double>& phase,
                       std::vector<double>& rateHz);
    // Index of the breath under way at `t`; breaths are in order.
    static std::size_t At(const std::vector<SynthBreath>& breaths, double t);
};

} // namespace QEL::Tools::SynthNight
