#pragma once
// What the channel sets need to know of a channel code: how its values are
// shown, its fixed display range, and which of the recorder's calibration
// factors belongs to it.

#include <cstdint>

namespace QEL::VY7::Common::internal {

class CChannelCodes {
public:
    enum TextKinds {
        kTextCount,      // flow, effort, pulse wave, snore, sound: plain numbers
        kTextPressure,   // CPAP and the ventilator channels: tenths with the unit
        kTextState,      // body position: a named state
        kTextLevel,      // SpO2, pulse rate: whole values
        kTextBattery,    // battery: unit caption, electrical values
        kTextElectrical, // electrode derivations and every other code
    };

    static TextKinds TextKind(std::uint32_t code);
    // True (range set) for the channels drawn on a fixed range.
    static bool FixedRange(std::uint32_t code, int& low, int& high);
    // Index 0 to 12 into the recorder's calibration factors; -1 for none.
    static int KValueIndex(std::uint32_t code);
};

} // namespace QEL::VY7::Common::internal
