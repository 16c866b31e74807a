#pragma once
// Respiratory-channel filters and apnea/hypopnea criteria, the row of
// "RuleRespirationTable".

#include <cstdint>

namespace QEL::VY7::Entity {

struct RuleRes {
    double FlowHighPassFilterFre = 0;
    double FlowLowPassFilterFre = 0;
    std::int32_t FlowNotchFilterOpenFlag = 0;
    double FlowTHighPassFilterFre = 0;
    double FlowTLowPassFilterFre = 0;
    std::int32_t FlowTNotchFilterOpenFlag = 0;
    double ChestHighPassFilterFre = 0;
    double ChestLowPassFilterFre = 0;
    std::int32_t ChestNotchFilterOpenFlag = 0;
    double AbdomenHighPassFilterFre = 0;
    double AbdomenLowPassFilterFre = 0;
    std::int32_t AbdomenNotchFilterOpenFlag = 0;
    // Airflow drop, percent.
    std::int32_t HYPDropThresh = 0;
    std::int32_t APNDropThresh = 0;
    // Seconds.
    std::int32_t MinTime = 0;
    std::int32_t MaxTime = 0;
    // 1: the detection also applies the desaturation rule.
    std::int32_t IncludeSPO2Flag = 0;
};

} // namespace QEL::VY7::Entity
