#pragma once
// One scored 30-second epoch of "SleepStageLogTable".

#include <cstdint>

namespace QEL::VY7::Entity {

struct SleepStageLog {
    // 1 scored by the user, 0 filled in by the program.
    std::int32_t ConfirmedFlag = 0;
    // Epoch number, from 1.
    std::int32_t FrameIndex = 0;
    // Stage number of the sleep-stage catalogue.
    std::int32_t SleepStage = 0;
    std::int32_t MarkerType = 0;
};

} // namespace QEL::VY7::Entity
