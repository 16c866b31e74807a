#pragma once
// ST-segment measuring points, the row of "RuleEcgSTTable"; points are
// milliseconds from the R wave.

#include <cstdint>

namespace QEL::VY7::Entity {

struct RuleEcgST {
    // QRS complexes averaged for the measurement.
    std::int32_t QRS_Num = 0;
    std::int32_t ST_I = 0;
    std::int32_t ST_J = 0;
    std::int32_t ST_ST = 0;
    std::int32_t ST_K = 0;
};

} // namespace QEL::VY7::Entity
