#pragma once
// Pulse transit time and the blood pressures derived from it, a row of "PTTInfoTable".

#include <cstdint>

namespace QEL::VY7::Entity {

struct EcgPTTInfo {
    std::int32_t Index = 0;
    std::int32_t AvgPTT = 0;
    std::int32_t SBP = 0;
    std::int32_t DBP = 0;
    std::int32_t MBP = 0;
};

} // namespace QEL::VY7::Entity
