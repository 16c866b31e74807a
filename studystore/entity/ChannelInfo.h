#pragma once
// One channel definition: a row of "ChannelInfoTable" of a study or of a
// recorder model's default channel table. Texts are UTF-8. The field order is
// shared with the other deliverables and stays as it is.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace QEL::VY7::Entity {

struct ChannelInfo {
    // Channel code of the device catalogue: a sensor below 256, an electrode
    // pair (active electrode in the high byte) from 256 on.
    std::int32_t WaveNumber = 0;
    // Kind of channel, the same in every model's table.
    std::int32_t WaveIndex = 0;
    std::int32_t WaveOrder = 0;
    std::string WaveName;
    std::string WaveLabel;
    // "-" for none.
    std::string DataUnit;
    // COLORREF: red in the low byte, then green, then blue.
    std::int32_t Color = 0;
    std::int32_t WaveSampleFrequency = 0;
    std::int32_t Reversal = 0;
    // 1 shown, 2 auxiliary channel not shown by default.
    std::int32_t ShowFlag = 0;
    std::int32_t Voltmeter = 0;
    std::int32_t NotchFilterFlagCurrent = 0;
    // -1 for a channel drawn on a fixed range.
    std::int32_t Sensitivity = 0;
    // Sample value at the middle of the display band; -1 when not given.
    std::int32_t BaseValue = 0;
    // A sensitivity divisor, or a display range packed as upper * 256 + lower.
    double Zoom = 0.0;
    // Physical value per sample step.
    double K = 0.0;
    // Cut-offs in Hz; -1 for no filter.
    double LowPassFilterRecommend = 0.0;
    double LowPassFrequencyCurrent = 0.0;
    double HighPassFilterRecommend = 0.0;
    double HighPassFrequencyCurrent = 0.0;
    // Main event type scored on the channel; 0 none.
    std::int32_t EventNumber = 0;
    std::int32_t AutoAdjust = 0;
    // 1 while a bad-data rule is set for the channel.
    std::int32_t BadDataSettedFlag = 0;
    // The sensor or input that delivers the channel ("EEG28Box", ...).
    std::string WaveProtocolConfigItem;
};

// Channel definitions keyed by channel code; the caller owns the records.
using ChannelInfoMap = std::unordered_map<int, std::unique_ptr<ChannelInfo>>;

} // namespace QEL::VY7::Entity
