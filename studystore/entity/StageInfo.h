#pragma once
// One run of equal sleep stage of "SleepStageFragmentTable".

#include <cstdint>

namespace QEL::VY7::Entity {

struct StageInfo {
    std::int32_t SleepStageSubType = 0;
    // Milliseconds from the recording start; the end is exclusive.
    std::int32_t StartTime = 0;
    std::int32_t EndTime = 0;
};

} // namespace QEL::VY7::Entity
