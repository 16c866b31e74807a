#pragma once
// The channel set of a recorder model, read from the model's default channel
// table: the table is created in an in-memory database through the model's
// channel-definition class and its rows are read back, so the set always
// follows the study database's own defaults.

#include "tools/src/synth-night/SynthChannel.h"

#include <string>
#include <vector>

namespace QEL::Tools::SynthNight {

class CSynthChannelSet {
public:
    // Fills `channels` in display order (WaveIndex). Ventilator channels
    // (65, 66, 67) are left out: they belong to a separate ventilator
    // recording. 0 for a device type without a default table.
    static int Load(unsigned int deviceType, std::vector<SynthChannel>& channels);

    // Device type code of a model name, compared without blanks, hyphens or
    // case ("J8Pro", "J8 Pro", "j8-pro"); 0 when no model matches.
    static unsigned int DeviceTypeOfModel(const std::string& model);
};

} // namespace QEL::Tools::SynthNight
