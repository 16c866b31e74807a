/*
 * Cuts a night into blocks and reads each one raw or filtered. ReadFiltered starts early by the
 * filter's read-ahead, restores the samples if asked, drops the surplus at the front and filters
 * the rest. Its scratch buffers m_read and m_restored are shared between calls, so one reader
 * cannot serve two calls at once.
 */
#include "tools/src/detect-eval/CPassReader.h"

#include "signalprep/CDcRestorer.h"

#include <algorithm>

namespace QEL::Tools::DetectEval {

AnalysedRange CPassReader::DefaultRange() const {
    const std::vector<int>& times = m_source.DeviceTimes();
    // Too short a night gives the range 0 to 0, for which BlockStarts returns no blocks.
    if (times.size() < 3) {
        return {};
    }
    return {times[2], times.back()};
}

std::vector<int> CPassReader::BlockStarts(const AnalysedRange& range) {
    std::vector<int> starts;
    // Counted in long long so that the step past the last block cannot overflow.
    for (long long g = range.startMs; g < range.endMs; g += kBlockMs) {
        starts.push_back(static_cast<int>(g));
    }
    return starts;
}

bool CPassReader::ReadRaw(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out) {
    return m_source.Read(code, fromMs, toMs, out);
}

bool CPassReader::ReadFiltered(std::uint32_t code, const CPassFilter& filter, int fromMs, int toMs,
                               std::vector<std::uint16_t>& out, SignalPrep::CDcRestorer* restorer) {
    out.clear();
    const int readAhead = filter.ReadAheadMs();
    if (!m_source.Read(code, fromMs - readAhead, toMs, m_read)) {
        return false;
    }
    const int rate = m_source.RateOf(code);
    if (restorer != nullptr) {
        // The read's first sample: that of the first stored second at or after its start.
        const std::vector<int>& times = m_source.DeviceTimes();
        const auto second = std::lower_bound(times.begin(), times.end(), fromMs - readAhead) - times.begin();
        restorer->Restore(static_cast<std::int64_t>(second) * rate, m_read.data(),
                          static_cast<int>(m_read.size()), m_restored);
        m_read.swap(m_restored);
    }
    // At 250 Hz a delay of 172 samples reads 1000 ms ahead and skips 250 - 172 = 78; the filter
    // uses up the other 172.
    const std::size_t skip =
        static_cast<std::size_t>(std::max(0, rate * (readAhead / 1000) - filter.Delay()));
    if (skip >= m_read.size()) {
        return false;
    }
    m_read.erase(m_read.begin(), m_read.begin() + static_cast<std::ptrdiff_t>(skip));
    return filter.Handle(m_read, out);
}

} // namespace QEL::Tools::DetectEval
