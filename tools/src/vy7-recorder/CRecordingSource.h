#pragma once
// Samples of a recording folder for the simulator: the channel list
// (SignalCfg.kxft) and the channel files (Signal%d.dat: a 512-byte head, then
// unsigned 16-bit little-endian samples with 32768 for zero). Channels are
// matched by channel code; a channel at another rate is stepped to the frame
// rate; files play in a loop.
//
// A recorder sends what the acquisition's conversion divides by the channel's
// zoom (the head's zoom field), so a waveform sample goes out as its distance
// from 32768 times that zoom, in steps of its group's calibration factor. The
// EEG and EOG go out at a recorder's resolution, 0.0447 uV a step (what the
// acquisition takes when a recorder reports no EEG factor), or finer where the
// folder holds them finer: a folder stored at 1 uV a step is sent 22 times
// finer, so the acquisition's DC removal and conversion meet what a recorder
// sends. Every other group goes out at the folder's own step.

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
    // A recorder's EEG and EOG factor (uV a raw step).
    static constexpr double kRecorderFactor = 0.0447;
    // The calibration factor of a channel group of the recorder (0 to 12, as
    // the recorder reports them): the head's K over zoom of the folder's first
    // channel in that group, so the recording gets the folder's physical
    // scale, for the EEG and EOG at most kRecorderFactor, as the 32-bit float
    // the recorder reports; 0 when the folder has no such channel or its
    // head does not say.
    double GroupFactor(int group) const;
    // The physical value of one step of channel `code` as the recording of
    // what it sends stores it: its group's factor times the head's zoom (the
    // head's convertCoef times its zoom for a channel no factor scales; an
    // EDF import's coefficient, steps per unit, read as its inverse); 0
    // when the folder lacks the channel or its head does not say.
    double StepValue(std::uint16_t code) const;
    // Stored sample number `index` at `rateHz` of channel `code` as the file
    // holds it (0 to 65535); `fallback` when the folder lacks it.
    std::int32_t Stored(std::uint16_t code, std::uint64_t index, int rateHz, std::int32_t fallback) const;
    // The recorder's raw value of a waveform sample: (stored - 32768) times the
    // channel's zoom, in steps of its group's factor (rounded where that is
    // finer than the folder's step); `fallback` when the folder lacks the channel.
    std::int32_t Raw(std::uint16_t code, std::uint64_t index, int rateHz, std::int32_t fallback) const;

private:
    struct Channel {
        int frequencyHz = 0;
        int zoom = 1;
        double coef = 0.0;
        // The folder's step over the step it is sent in: 1 but for the EEG
        // and EOG of a folder stored coarser than a recorder's.
        double refinement = 1.0;
        std::vector<std::uint16_t> samples;
    };
    const Channel* Find(std::uint16_t code, int rateHz) const;
    std::map<std::uint16_t, Channel> m_channels;
    std::vector<std::uint16_t> m_order; // codes in file order
};

} // namespace QEL::Tools::Vy7Sim
