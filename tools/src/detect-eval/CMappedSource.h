#pragma once
// A night source whose channels also answer to the codes the passes look
// for, chosen by label (detect-eval's --channel CODE=LABEL and --eeg LABEL):
// a recording from elsewhere, an imported EDF file with its channels at
// 60000 and up, is analysed as if its channels had the suite's codes.

#include "tools/src/detect-eval/CNightSource.h"

#include <string>
#include <utility>

namespace QEL::Tools::DetectEval {

class CMappedSource : public CNightSource {
public:
    explicit CMappedSource(CNightSource& inner);

    // `code` reads the channel labelled `label` (CodeOfLabel); false with a
    // message when no single channel carries that label.
    bool Map(std::uint32_t code, const std::string& label, std::string& error);

    unsigned int DeviceType() const override { return m_inner.DeviceType(); }
    const std::vector<SourceChannel>& Channels() const override { return m_channels; }
    const std::vector<int>& DeviceTimes() const override { return m_inner.DeviceTimes(); }
    bool Read(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out) override;

private:
    CNightSource& m_inner;
    std::vector<SourceChannel> m_channels;
    // Code asked for, code read.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_map;
};

} // namespace QEL::Tools::DetectEval
