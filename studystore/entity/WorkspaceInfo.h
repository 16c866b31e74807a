#pragma once
// One channel of a workspace: a row of a model's workspace property table.
// Texts are UTF-8; the field order stays as it is.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace QEL::VY7::Entity {

struct WorkspaceInfo {
    std::string WaveName;
    // Channel code of the device catalogue.
    std::int32_t WaveNumber = 0;
    std::string WaveLabel;
    // The row's key for updates.
    std::int32_t WaveIndex = 0;
    // COLORREF (0x00BBGGRR).
    std::int32_t Color = 0;
    std::int32_t Reversal = 0;
    std::int32_t Voltmeter = 0;
    // 1, or a display range packed as upper << 8 | lower; "-" reads as 0.
    double Zoom = 0.0;
    // Cut-offs in Hz; "-" (no filter) reads as 0.
    double LowPassFilterRecommend = 0.0;
    double LowPassFrequencyCurrent = 0.0;
    double HighPassFilterRecommend = 0.0;
    double HighPassFrequencyCurrent = 0.0;
    std::int32_t NotchFilterFlagCurrent = 0;
    // 1 shown, 2 not shown by default.
    std::int32_t ShowFlag = 0;
    // -1 for a channel that is not shown.
    std::int32_t WaveOrder = 0;
    std::int32_t Sensitivity = 0;
    std::int32_t AutoAdjust = 0;
};

// Workspace channels keyed by channel code; the caller owns the records.
using WorkspaceInfoMap = std::unordered_map<int, std::unique_ptr<WorkspaceInfo>>;

} // namespace QEL::VY7::Entity
