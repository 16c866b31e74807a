/*
 * Holds the same values twice, in arrival order in a ring and in ascending order in a sorted
 * vector. Push changes both together, and Quantile reads ranks from the sorted one alone.
 */
#include "detection/analysiscore/CRunningQuantile.h"

#include <algorithm>
#include <cmath>

namespace QEL::AnalysisCore {

CRunningQuantile::CRunningQuantile(int capacity) : m_capacity(std::max(1, capacity)) {
    m_sorted.reserve(static_cast<std::size_t>(m_capacity));
    m_ring.reserve(static_cast<std::size_t>(m_capacity));
}

void CRunningQuantile::Clear() {
    m_sorted.clear();
    m_ring.clear();
    m_next = 0;
}

void CRunningQuantile::Push(double value) {
    if (std::isnan(value)) {
        return;
    }
    if (static_cast<int>(m_ring.size()) < m_capacity) {
        m_ring.push_back(value);
    } else {
        const double leaving = m_ring[static_cast<std::size_t>(m_next)];
        // The leaving value is still in the sorted vector, since NaN never enters, so the search
        // finds it; among duplicates it doesn't matter which goes.
        m_sorted.erase(std::lower_bound(m_sorted.begin(), m_sorted.end(), leaving));
        m_ring[static_cast<std::size_t>(m_next)] = value;
        m_next = (m_next + 1) % m_capacity;
    }
    m_sorted.insert(std::upper_bound(m_sorted.begin(), m_sorted.end(), value), value);
}

double CRunningQuantile::Quantile(double q) const {
    if (m_sorted.empty()) {
        return 0.0;
    }
    // Ranks run from 0 to size - 1: with four values, q 0.5 gives rank 1.5, halfway between the
    // second and third smallest.
    const double rank = std::clamp(q, 0.0, 1.0) * (static_cast<double>(m_sorted.size()) - 1.0);
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, m_sorted.size() - 1);
    const double fraction = rank - static_cast<double>(below);
    return m_sorted[below] + fraction * (m_sorted[above] - m_sorted[below]);
}

} // namespace QEL::AnalysisCore
