#pragma once
// One trend definition: a row of "TrendInfoTable" of a study or of a recorder
// model's default trend table. Texts are UTF-8; the field order stays as it is.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace QEL::VY7::Entity {

struct TrendInfo {
    // Channel code of the recorded channel the trend draws; -1 for the others.
    std::int32_t WaveNumber = 0;
    // Kind of trend, the same in every model's table.
    std::int32_t WaveIndex = 0;
    std::int32_t WaveOrder = 0;
    std::string WaveName;
    std::string WaveLabel;
    std::string DataUnit;
    // COLORREF (red in the low byte); -1 in the sleep-stage row.
    std::int32_t Color = 0;
    // -1 for trends built from scored events or stages.
    std::int32_t WaveSampleFrequency = 0;
    std::int32_t Reversal = 0;
    std::int32_t ShowFlag = 0;
    std::int32_t Voltmeter = 0;
    std::int32_t Sensitivity = 0;
    std::int32_t BaseValue = 0;
    // 0, or a display range packed as upper * 256 + lower.
    double Zoom = 0.0;
    double K = 0.0;
    // Event type and subtype an event trend shows; 0 for the other trends.
    std::int32_t EventTypeNumber = 0;
    std::int32_t EventSubtypeNumber = 0;
    std::int32_t AutoAdjust = 0;
};

// Trend definitions keyed by WaveIndex; the caller owns the records.
using TrendInfoMap = std::unordered_map<int, std::unique_ptr<TrendInfo>>;

} // namespace QEL::VY7::Entity
