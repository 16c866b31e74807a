#pragma once
// One channel of the generated recording, as the model's default channel table
// defines it.

#include <cstdint>
#include <string>

namespace QEL::Tools::SynthNight {

struct SynthChannel {
    std::uint32_t code = 0;
    std::string name;
    std::string unit;
    int rateHz = 0;
    // Physical value per sample step.
    double k = 1.0;
    // Stored value of a physical zero for waveform channels.
    int baseValue = 32768;
    int waveIndex = 0;
    int sensitivity = 0;
    double lowPassHz = -1.0;
    double highPassHz = -1.0;

    // One-sample-per-second channels (SpO2, pulse rate, position, CPAP) store
    // their value as it is, without the waveform offset.
    bool IsLevelChannel() const { return code == 16 || code == 19 || code == 21 || code == 31; }
};

} // namespace QEL::Tools::SynthNight
