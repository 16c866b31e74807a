#pragma once
// Snore-channel filter and snore criteria, the row of "RuleSnoreTable".
// The cut-offs are stored as whole Hz.

#include <cstdint>

namespace QEL::VY7::Entity {

struct RuleSnore {
    double HighPassFilterFre = 0;
    double LowPassFilterFre = 0;
    std::int32_t NotchFilterOpenFlag = 0;
    std::int32_t Sensibility = 0;
    // Value limits of the detection (the column names are spelt so).
    std::int32_t MaxVlaue = 0;
    std::int32_t MinVlaue = 0;
};

} // namespace QEL::VY7::Entity
