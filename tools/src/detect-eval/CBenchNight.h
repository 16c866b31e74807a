#pragma once
// The ten-hour night every detector benchmark runs on (J8 Pro, seed 1,
// AHI 30, bad data), rendered once through the generator's core, and its
// blocks read as the passes read them (filtered with read-ahead, or raw),
// so that a benchmark times the detector alone.

#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CMemorySource.h"
#include "tools/src/detect-eval/CPassReader.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::Tools::DetectEval {

class CBenchNight {
public:
    static constexpr double kHours = 10.0;

    // Renders the channels `codes` of the night; another seed, or the
    // night without its bad data, for the benchmarks that compare nights.
    explicit CBenchNight(const std::vector<std::uint32_t>& codes, int seed = 1, bool badData = true);

    bool IsReady() const { return m_source != nullptr; }
    CNightSource& Source() { return *m_source; }
    const CAnalysisTables& Tables() const { return m_tables; }
    AnalysedRange Range() const;

    // One-hour blocks of a channel from the analysed start, as its pass reads them.
    std::vector<std::vector<std::uint16_t>> FilteredBlocks(std::uint32_t code);
    std::vector<std::vector<std::uint16_t>> RawBlocks(std::uint32_t code);

    // Seconds a plain pass over the blocks takes (summing every sample), best of three.
    static double PlainSeconds(const std::vector<std::vector<std::vector<std::uint16_t>>>& channels);

private:
    std::unique_ptr<CMemorySource> m_source;
    CAnalysisTables m_tables;
};

} // namespace QEL::Tools::DetectEval
