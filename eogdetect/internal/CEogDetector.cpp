#include "eogdetect/internal/CEogDetector.h"

#include "eogdetect/internal/CEogEpisodeScanner.h"
#include "eogdetect/internal/CEogEventMerger.h"

#include <algorithm>

namespace QEL::EogDetect {

void CEogDetector::SetThresh(int sampleRate, const double* coefficients, int count) {
    // Kept as given; all times are converted at 250 samples per second.
    m_sampleRate = sampleRate;
    m_store.SetFilter(coefficients, count);
}

bool CEogDetector::Analyze(const unsigned short* eog1, const unsigned short* eog2, int count) {
    return m_store.Feed(eog1, eog2, count);
}

const EogEvent* CEogDetector::Result(int startIndex, int& written) {
    written = 0;
    if (startIndex < 0 || startIndex > kResultCapacity) {
        return nullptr;
    }
    if (!m_events) {
        CEogEpisodeScanner scanner(m_store.F1(), m_store.F2(), m_store.B(), m_store.Total());
        scanner.Run();
        m_events = CEogEventMerger::Merge(scanner.Channel1(), scanner.Channel2());
    }
    // Never empty, so that an empty result is still a valid (non-null) array.
    const size_t needed = std::max<size_t>(1, static_cast<size_t>(startIndex) + m_events->size());
    if (m_resultList.size() < needed) {
        m_resultList.resize(needed, EogEvent{});
    }
    std::copy(m_events->begin(), m_events->end(), m_resultList.begin() + startIndex);
    written = static_cast<int>(m_events->size());
    return m_resultList.data();
}

} // namespace QEL::EogDetect
