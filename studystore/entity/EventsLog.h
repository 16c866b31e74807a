#pragma once
// One scored event of "EventsLogTable". Times are milliseconds from the
// recording start; the nine integers keep this order, callers copy them as a block.

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct EventsLog {
    std::int32_t ID = 0;
    // 0 written by a detection pass, 1 placed or edited by the user.
    std::int32_t ConfirmedFlag = 0;
    // 30-second epoch of the start, from 1: StartTime / 30000 + 1.
    std::int32_t FrameIndex = 0;
    std::int32_t EventSubtypeNum = 0;
    std::int32_t StartTime = 0;
    std::int32_t Duration = 0;
    // 1 for a user-defined subtype (51 to 55).
    std::int32_t MarkerType = 0;
    std::int32_t EventTypeNum = 0;
    // Channel code of the channel the event lies on.
    std::int32_t WaveNumber = 0;
    // UTF-8; empty when the column is NULL.
    std::string Detail;
};

} // namespace QEL::VY7::Entity
