#pragma once
// The analysis range of a study, the row of "IniParametersTable". Epochs
// (frames) are the 30-second scoring epochs, counted from 1.

#include <cstdint>

namespace QEL::VY7::Entity {

struct RuleAnaRangeInfo {
    // 1: the range is StartFrame..EndFrame; otherwise the lights markers bound it.
    std::int32_t AnalysisRangeMarker = 0;
    std::int32_t AnalysisRangeStartFrame = 0;
    std::int32_t AnalysisRangeEndFrame = 0;
    // Epochs of the recording, a started one counted whole; -1 when unknown.
    std::int32_t RecordTotalFrame = -1;
};

} // namespace QEL::VY7::Entity
