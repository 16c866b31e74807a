#pragma once
// Oxygen-desaturation criteria, the row of "RuleSpo2Table".

#include <cstdint>

namespace QEL::VY7::Entity {

struct RuleSpO2 {
    // Longest and shortest desaturation, seconds.
    std::int32_t MaxODSecond = 0;
    std::int32_t MinODSecond = 0;
    // SpO2 drop that makes a desaturation, percentage points.
    std::int32_t ODPercent = 0;
};

} // namespace QEL::VY7::Entity
