#pragma once
// A night held in memory as a night source: one sample vector per channel,
// one stored second every 1000 ms of device time from 0. Benchmarks fill it
// from the synthetic-night generator without writing a recording.

#include "tools/src/detect-eval/CNightSource.h"

namespace QEL::Tools::DetectEval {

class CMemorySource : public CNightSource {
public:
    CMemorySource(unsigned int deviceType, int seconds);

    // Whole seconds of samples, `rate` per second.
    void Add(std::uint32_t code, int rate, std::vector<std::uint16_t> samples, std::string label = {});
    // A channel as the recorder path stores it: `stepValue` a step, after
    // its DC removal. False when the channel is missing.
    bool MarkRecorded(std::uint32_t code, double stepValue);

    unsigned int DeviceType() const override { return m_deviceType; }
    const std::vector<SourceChannel>& Channels() const override { return m_channels; }
    const std::vector<int>& DeviceTimes() const override { return m_times; }
    bool Read(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out) override;

    std::size_t Bytes() const;
    // A channel's samples to change in place (the stager's trainer varies
    // them); null when the channel is missing.
    std::vector<std::uint16_t>* Samples(std::uint32_t code);

private:
    unsigned int m_deviceType;
    std::vector<SourceChannel> m_channels;
    std::vector<std::vector<std::uint16_t>> m_samples;
    std::vector<int> m_times;
};

} // namespace QEL::Tools::DetectEval
