#pragma once
// Leg-channel filters and limb-movement criteria, the row of
// "RuleLegMovementTable". Times are milliseconds.

#include <cstdint>

namespace QEL::VY7::Entity {

struct RuleLM {
    double LeftMovementHighPassFilterFre = 0;
    double LeftMovementLowPassFilterFre = 0;
    std::int32_t LeftNotchFilterOpenFlag = 0;
    double RightMovementHighPassFilterFre = 0;
    double RightMovementLowPassFilterFre = 0;
    std::int32_t RightNotchFilterOpenFlag = 0;
    std::int32_t Sensibility = 0;
    std::int32_t SingleMinTime = 0;
    std::int32_t SingleMaxTime = 0;
    // Interval between movements of a periodic series.
    std::int32_t PLMSMinTime = 0;
    std::int32_t PLMSMaxTime = 0;
    std::int32_t PLMSMinNumber = 0;
};

} // namespace QEL::VY7::Entity
