#pragma once
// One channel-selection row: a channel that takes part in the detection of a
// main event type, with its flags. Shared by the event channel selection and
// the characteristic-wave and sleep-stage channel selections. The field order
// is part of the interface.

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct CharacteristicWaveSelect {
    // Internal name of the main type, as in the event catalogue.
    std::string EventTypeName;
    std::int32_t EventTypeNumber = 0;
    // Characteristic-wave sub-type (1 K-complex, 2 spindle); 0 where the
    // table has no such column.
    std::int32_t EventTypeSubNumber = 0;
    // Channel label ("C4-M1").
    std::string WaveName;
    // Channel code: below 256 a sensor, else active electrode << 8 | reference.
    std::int32_t WaveNameNumber = 0;
    // 1: may be chosen as main channel.
    std::int32_t MainWaveFlag = 0;
    // 1: serves as an assist channel.
    std::int32_t AssistWaveFlag = 0;
    // 1: chosen now; feeds the detection.
    std::int32_t CurrentMainWaveFlag = 0;
    std::int32_t CurrentAssistWaveFlag = 0;
    // 1: the stored results of the type come from this channel.
    std::int32_t CurrentAnalysedMainWaveFlag = 0;
};

} // namespace QEL::VY7::Entity
