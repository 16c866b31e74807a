#pragma once
// One planned breath: when inspiration starts, how long the breath lasts and
// how deep it is against the breathing around it.

namespace QEL::Tools::SynthNight {

struct SynthBreath {
    double onsetS = 0.0;
    double periodS = 4.0;
    // Depth of this breath; 1 on average.
    double amplitude = 1.0;
    // The belts' own breath-to-breath variation on top of it.
    double chestGain = 1.0;
    double abdomenGain = 1.0;

    double EndS() const { return onsetS + periodS; }
};

} // namespace QEL::Tools::SynthNight
