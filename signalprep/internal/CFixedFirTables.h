#pragma once
// The three coefficient sets that SignalPrep carries itself (symmetric,
// linear phase, for 250 Hz channels).

namespace QEL::SignalPrep {

class CFixedFirTables {
public:
    static constexpr int kCompensationTaps = 33;
    static constexpr int kNotchTaps = 71;

    // Rising high-frequency compensation: gain 1.003 at 0 Hz up to 3.521 at
    // half the sample rate.
    static const double* Compensation();
    // Mains notches: at least 20 dB down across 48.7-51.3 Hz (resp. 59.1-61.0
    // Hz), -3 dB about 4 Hz either side of the mains frequency.
    static const double* Notch50Hz();
    static const double* Notch60Hz();
};

} // namespace QEL::SignalPrep
