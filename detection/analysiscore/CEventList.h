#pragma once
// Time spans of detected events (seconds, or any one unit), kept in start
// order: adding, merging spans that lie close together, keeping those of a
// plausible length, overlap tests, and dropping the history a streaming
// detector no longer needs. Each span carries flags (reasons, kinds) that a
// merge combines with a bitwise or.

#include "detection/analysiscore/analysiscore_export.h"

#include <vector>

namespace QEL::AnalysisCore {

struct Span {
    double start = 0.0;
    double end = 0.0;
    int flags = 0;

    double Duration() const { return end - start; }
    bool operator==(const Span&) const = default;
};

class ANALYSISCORE_EXPORT CEventList {
public:
    // Inserts in start order (appending when it starts last); a span whose
    // end lies before its start, or with a NaN bound, is ignored.
    void Add(double start, double end, int flags = 0);
    void Add(const Span& span) { Add(span.start, span.end, span.flags); }
    void Clear();

    const std::vector<Span>& Items() const { return m_spans; }
    int Size() const { return static_cast<int>(m_spans.size()); }
    bool IsEmpty() const { return m_spans.empty(); }
    const Span& operator[](int i) const { return m_spans[static_cast<std::size_t>(i)]; }

    // Joins every span with the one before it when it starts less than
    // `maxGap` after the running end (overlapping spans always join).
    void Merge(double maxGap);
    // Keeps the spans whose duration lies in [minDuration, maxDuration].
    void KeepDurations(double minDuration, double maxDuration);
    // Removes the spans that end at or before `time`.
    void DropEndingBy(double time);

    // True when a span shares more than a point with [start, end).
    bool Overlaps(double start, double end) const;
    // Summed overlap of the spans with [start, end).
    double OverlapWith(double start, double end) const;
    static double Overlap(const Span& a, const Span& b);

private:
    // First index whose span may reach past `time`, using the longest span kept.
    std::size_t FirstReaching(double time) const;

    std::vector<Span> m_spans;
    double m_longest = 0.0;
};

} // namespace QEL::AnalysisCore
