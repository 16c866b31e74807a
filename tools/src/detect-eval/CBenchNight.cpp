/*
 * Renders one synthetic night into memory and cuts its channels into blocks for timing detectors.
 * The constructor does the rendering and then loads the tables for the night's device type, and
 * the block readers take filters from those tables and samples from that night. PlainSeconds uses
 * neither: it times a bare sum over blocks handed to it.
 */
#include "tools/src/detect-eval/CBenchNight.h"

#include "tools/src/detect-eval/CPassFilter.h"
#include "tools/src/detect-eval/CSynthNightSource.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace QEL::Tools::DetectEval {

CBenchNight::CBenchNight(const std::vector<std::uint32_t>& codes, int seed, bool badData) {
    SynthNight::SynthOptions options;
    options.hours = kHours;
    options.ahi = 30.0;
    options.badData = badData;
    options.seed = static_cast<std::uint64_t>(seed);
    m_source = CSynthNightSource::Render(options, codes);
    std::string error;
    // A failed table load drops the night as well, so IsReady() answers for both; the error text
    // is not kept.
    if (m_source && !m_tables.Load(m_source->DeviceType(), error)) {
        m_source.reset();
    }
}

// Dereferences the night, so IsReady() must be true before this or either block reader is called.
AnalysedRange CBenchNight::Range() const {
    return CPassReader(*m_source).DefaultRange();
}

std::vector<std::vector<std::uint16_t>> CBenchNight::FilteredBlocks(std::uint32_t code) {
    CPassReader reader(*m_source);
    const AnalysedRange range = reader.DefaultRange();
    const CPassFilter filter(m_tables.FilterOf(code), m_source->RateOf(code), 50);
    std::vector<std::vector<std::uint16_t>> blocks;
    for (int start : CPassReader::BlockStarts(range)) {
        // The block is added before the read, so block n stands for hour n; the last one is cut at
        // the range's end.
        blocks.emplace_back();
        reader.ReadFiltered(code, filter, start, std::min(start + CPassReader::kBlockMs, range.endMs),
                            blocks.back());
    }
    return blocks;
}

std::vector<std::vector<std::uint16_t>> CBenchNight::RawBlocks(std::uint32_t code) {
    CPassReader reader(*m_source);
    const AnalysedRange range = reader.DefaultRange();
    std::vector<std::vector<std::uint16_t>> blocks;
    for (int start : CPassReader::BlockStarts(range)) {
        blocks.emplace_back();
        reader.ReadRaw(code, start, std::min(start + CPassReader::kBlockMs, range.endMs), blocks.back());
    }
    return blocks;
}

double CBenchNight::PlainSeconds(const std::vector<std::vector<std::vector<std::uint16_t>>>& channels) {
    double best = 1e9;
    // The volatile write makes each sum count as used; without it the optimiser could remove the
    // loop being timed.
    volatile std::uint64_t sink = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t sum = 0;
        for (const auto& blocks : channels) {
            for (const auto& block : blocks) {
                for (std::uint16_t v : block) {
                    sum += v;
                }
            }
        }
        sink = sink + sum;
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace QEL::Tools::DetectEval
