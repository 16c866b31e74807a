#pragma once
// Where detect-eval reads a night from: the stored samples of a recording
// by channel and device time, as the analysis passes read them.

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {

struct SourceChannel {
    std::uint32_t code = 0;
    // Samples per second: the channel's bytes per second, halved.
    int rate = 0;
    // The channel's label in the recording ("C4-M1", "EEG Fpz-Cz"); may be empty.
    std::string label;
    // The physical value of one stored step in the channel's unit (its
    // head's FileDataHead::PhysicalStep: convertCoef x zoom, the inverse for
    // an EDF import); 1 where the head says nothing.
    double stepValue = 1.0;
    // The divisor of the recorder path's 16-bit conversion (the head's zoom).
    double zoom = 1.0;
    // Stored as the recorder path's DC removal gave it (a live recording, a
    // VY7 SD card): its slow waves are read restored (SignalPrep's CDcRestorer).
    bool afterDcRemoval = false;
};

class CNightSource {
public:
    virtual ~CNightSource() = default;

    virtual unsigned int DeviceType() const = 0;
    virtual const std::vector<SourceChannel>& Channels() const = 0;
    // Device time of every stored second, in ms.
    virtual const std::vector<int>& DeviceTimes() const = 0;
    // Samples of the stored seconds from the first at or after `fromMs` up
    // to, not including, the last at or before `toMs` (the recording store's
    // rule). False when the channel has none there.
    virtual bool Read(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out) = 0;

    bool Has(std::uint32_t code) const;
    // 0 when the channel is missing.
    int RateOf(std::uint32_t code) const;
    // Null when the channel is missing.
    const SourceChannel* Find(std::uint32_t code) const;
    // The channel labelled `label`, ignoring case and blanks at the ends;
    // failing that, the one channel whose label holds it. 0 for none or
    // several.
    std::uint32_t CodeOfLabel(const std::string& label) const;
};

} // namespace QEL::Tools::DetectEval
