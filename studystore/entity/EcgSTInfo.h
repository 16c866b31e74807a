#pragma once
// ST-segment level and slope, a row of "STInfoTable".

#include <cstdint>

namespace QEL::VY7::Entity {

struct EcgSTInfo {
    std::int32_t Index = 0;
    std::int32_t Value = 0;
    std::int32_t Slope = 0;
};

} // namespace QEL::VY7::Entity
