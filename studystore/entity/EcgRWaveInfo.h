#pragma once
// One detected R wave, a row of "RWaveTable".

#include <cstdint>

namespace QEL::VY7::Entity {

struct EcgRWaveInfo {
    // R-wave number, from 1.
    std::int32_t Index = 0;
    // Milliseconds on the recording's time axis.
    std::int32_t Offset = 0;
    // Beat class in the low seven bits: 1 "S", 2 "V", other non-zero "O".
    std::int32_t Type = 0;
    std::int32_t Direction = 0;
};

} // namespace QEL::VY7::Entity
