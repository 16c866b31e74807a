#pragma once
// Quantiles (median, low percentiles for noise floors) of the last N values
// of a stream. Each Push costs O(log N) to find the place and a move of up to
// N values; meant for windows of up to a few thousand values.

#include "detection/analysiscore/analysiscore_export.h"

#include <vector>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CRunningQuantile {
public:
    // Keeps the last `capacity` values (at least 1).
    explicit CRunningQuantile(int capacity);

    int Capacity() const { return m_capacity; }
    int Size() const { return static_cast<int>(m_sorted.size()); }
    bool IsEmpty() const { return m_sorted.empty(); }

    // Adds a value, dropping the oldest once the window is full. NaN is ignored.
    void Push(double value);
    void Clear();

    // The q-quantile (0 smallest, 1 largest) with linear interpolation
    // between ranks; 0 for an empty window.
    double Quantile(double q) const;
    double Median() const { return Quantile(0.5); }

private:
    int m_capacity;
    std::vector<double> m_sorted;
    // Arrival order as a ring, to know which value leaves next.
    std::vector<double> m_ring;
    int m_next = 0;
};

} // namespace QEL::AnalysisCore
