#pragma once
// One row of a sleep-stage catalogue ("SleepStageDefineTable" or
// "SleepStageTypeTable"). IsBaseline and ShowOrder exist only in the define
// table; records of the stage-type table carry 0 there.

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct SleepStageInfo {
    // "SleepStage" in every default row.
    std::string SleepType_Type;
    // Main event type 2.
    std::int32_t SleepType_Number = 0;
    // Stage name ("N3").
    std::string SleepType_Subtype;
    // Stage number stored per epoch; the key of every update.
    std::int32_t SleepType_SubtypeNumber = 0;
    std::string SleepType_SubtypeLabel;
    std::int32_t MarkerType = 0;
    // COLORREF: red in the low byte.
    std::int32_t SleepType_SubtypeColor = 0;
    // The key that scores the stage, as text ("3").
    std::string SleepType_SubtypeShortCutKey;
    std::int32_t AdultMarker = 0;
    // 1 for the hypnogram's baseline entry.
    std::int32_t IsBaseline = 0;
    // Display order from 1.
    std::int32_t ShowOrder = 0;
};

} // namespace QEL::VY7::Entity
