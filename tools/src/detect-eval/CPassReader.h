#pragma once
// How the analysis passes read a night: the default analysed range (the
// third stored second to the last one), one-hour blocks from its start, and
// for filtered passes each block read from D ms earlier, the first
// rate x D / 1000 - d samples skipped and the rest filtered, so that the
// first filtered sample belongs to the block start.

#include "tools/src/detect-eval/CNightSource.h"
#include "tools/src/detect-eval/CPassFilter.h"

#include <cstdint>
#include <vector>

namespace QEL::SignalPrep {
class CDcRestorer;
}

namespace QEL::Tools::DetectEval {

struct AnalysedRange {
    int startMs = 0;
    int endMs = 0;
};

class CPassReader {
public:
    static constexpr int kBlockMs = 3600000;

    explicit CPassReader(CNightSource& source) : m_source(source) {}

    // The default range: the device time of the third stored second to that of the last.
    AnalysedRange DefaultRange() const;
    // Block starts from the range start while below its end.
    static std::vector<int> BlockStarts(const AnalysedRange& range);

    // Raw samples of [fromMs, toMs); false (and none) when the block cannot be read.
    bool ReadRaw(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out);
    // Filtered samples of the block [fromMs, toMs), read with the filter's
    // read-ahead; with a `restorer` (one per channel, its blocks read in time
    // order) the stored samples are restored first, as the passes restore a
    // recording's EEG and EOG.
    bool ReadFiltered(std::uint32_t code, const CPassFilter& filter, int fromMs, int toMs,
                      std::vector<std::uint16_t>& out, SignalPrep::CDcRestorer* restorer = nullptr);

private:
    CNightSource& m_source;
    std::vector<std::uint16_t> m_read;
    std::vector<std::uint16_t> m_restored;
};

} // namespace QEL::Tools::DetectEval
