#pragma once
// Samples of a recording folder for the simulator: the channel list
// (SignalCfg.kxft) and the channel files (Signal%d.dat: a 512-byte head, then
// 16-bit little-endian samples). Channels are matched by channel code; a
// channel at another rate is stepped to the frame rate; files play in a loop.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace QEL::Tools::Vy7Sim {

class CRecordingSource {
public:
    // Reads the folder; false (with `error` set) when it holds no usable channel.
    bool Open(const std::filesystem::path& folder, std::string& error);

    // Up to 16 codes of the fast channels (EEG/ECG family), 0 for empty positions.
    std::vector<std::uint16_t> FastChannelCodes() const;
    // Sample number `index` at `rateHz` of channel `code`; `fallback` when the folder lacks it.
    std::int32_t Sample(std::uint16_t code, std::uint64_t index, int rateHz, std::int32_t fallback) const;

private:
    struct Channel {
        int frequencyHz = 0;
        std::vector<std::int16_t> samples;
    };
    std::map<std::uint16_t, Channel> m_channels;
    std::vector<std::uint16_t> m_order; // codes in file order
};

} // namespace QEL::Tools::Vy7Sim
