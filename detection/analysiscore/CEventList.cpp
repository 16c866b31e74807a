/*
 * Keeps spans sorted by start so that the overlap queries can find their first candidate by binary
 * search and stop at the first span starting at or after the queried end. The ends are in no
 * particular order, so the search leans on a stored longest duration, which must never be smaller
 * than that of a span still held.
 */
#include "detection/analysiscore/CEventList.h"

#include <algorithm>
#include <cmath>

namespace QEL::AnalysisCore {

void CEventList::Add(double start, double end, int flags) {
    if (std::isnan(start) || std::isnan(end) || end < start) {
        return;
    }
    const Span span{start, end, flags};
    m_longest = std::max(m_longest, span.Duration());
    // Spans with equal starts keep the order they were added in, here and in the search below.
    if (m_spans.empty() || m_spans.back().start <= start) {
        m_spans.push_back(span);
        return;
    }
    const auto at = std::upper_bound(m_spans.begin(), m_spans.end(), start,
                                     [](double t, const Span& s) { return t < s.start; });
    m_spans.insert(at, span);
}

void CEventList::Clear() {
    m_spans.clear();
    m_longest = 0.0;
}

void CEventList::Merge(double maxGap) {
    if (m_spans.empty()) {
        return;
    }
    std::vector<Span> merged;
    merged.reserve(m_spans.size());
    merged.push_back(m_spans.front());
    for (std::size_t i = 1; i < m_spans.size(); ++i) {
        Span& last = merged.back();
        const Span& next = m_spans[i];
        // With maxGap 3, spans 0-10, 12-20 and 23-30 become 0-20 and 23-30: 12 is below 13, but 23
        // is not below 23. The second test joins touching spans even when maxGap is 0.
        if (next.start < last.end + maxGap || next.start <= last.end) {
            last.end = std::max(last.end, next.end);
            last.flags |= next.flags;
        } else {
            merged.push_back(next);
        }
    }
    m_spans = std::move(merged);
    m_longest = 0.0;
    for (const Span& s : m_spans) {
        m_longest = std::max(m_longest, s.Duration());
    }
}

void CEventList::KeepDurations(double minDuration, double maxDuration) {
    // The longest duration is left as it was: too large a value only makes searches begin earlier.
    std::erase_if(m_spans,
                  [&](const Span& s) { return s.Duration() < minDuration || s.Duration() > maxDuration; });
}

void CEventList::DropEndingBy(double time) {
    // Spans are in start order, not end order: keep any that still reach past `time`.
    std::erase_if(m_spans, [&](const Span& s) { return s.end <= time; });
}

std::size_t CEventList::FirstReaching(double time) const {
    // With a longest duration of 30 and time 100, a span starting before 70 must end before 100,
    // so it can be skipped.
    const auto it = std::lower_bound(m_spans.begin(), m_spans.end(), time - m_longest,
                                     [](const Span& s, double t) { return s.start < t; });
    return static_cast<std::size_t>(it - m_spans.begin());
}

bool CEventList::Overlaps(double start, double end) const {
    for (std::size_t i = FirstReaching(start); i < m_spans.size() && m_spans[i].start < end; ++i) {
        if (m_spans[i].end > start && std::min(m_spans[i].end, end) > std::max(m_spans[i].start, start)) {
            return true;
        }
    }
    return false;
}

double CEventList::OverlapWith(double start, double end) const {
    double total = 0.0;
    for (std::size_t i = FirstReaching(start); i < m_spans.size() && m_spans[i].start < end; ++i) {
        // Spans that overlap each other count separately: 0-10 and 5-15 against 0-20 give 20, not
        // 15.
        total += Overlap(m_spans[i], Span{start, end, 0});
    }
    return total;
}

double CEventList::Overlap(const Span& a, const Span& b) {
    return std::max(0.0, std::min(a.end, b.end) - std::max(a.start, b.start));
}

} // namespace QEL::AnalysisCore
