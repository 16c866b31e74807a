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
    // Physical value per stored sample step (a live recording's K): for
    // electrode channels microvolts, one converter step per microvolt times the
    // zoom, whatever unit the row shows them in (the ECG's "mV" is a display unit).
    double k = 1.0;
    // The signal-preparation zoom of the channel code: raw samples are divided
    // by it before they are stored (ECG 8).
    int zoom = 1;
    // Stored value of a physical zero for waveform channels.
    int baseValue = 32768;
    int waveIndex = 0;
    int sensitivity = 0;
    double lowPassHz = -1.0;
    double highPassHz = -1.0;

    // One-sample-per-second channels (SpO2, pulse rate, position, CPAP) store
    // their value as it is, without the waveform offset.
    bool IsLevelChannel() const { return code == 16 || code == 19 || code == 21 || code == 31; }
    // Codes from 256 on are electrode pairs.
    bool IsElectrodeChannel() const { return code >= 256; }
};

} // namespace QEL::Tools::SynthNight
