#pragma once
// One run of constant body position of "PositionFragmentTable".

#include <cstdint>

namespace QEL::VY7::Entity {

struct BPIFragment {
    // Row number, rising with time.
    std::int32_t ID = 0;
    // Body-position code as the body-position channel delivers it.
    std::int32_t PositionValue = 0;
    // Milliseconds from the recording start; a run ends where the next begins.
    std::int32_t StartTime = 0;
    std::int32_t EndTime = 0;
};

} // namespace QEL::VY7::Entity
