/*
 * Keeps a time-sorted list of stage changes in which an entry holds until the next one. Set
 * overwrites a span and restores the earlier stage at its end; the lookup takes the last entry not
 * after a time.
 */
#include "curve/internal/CStageRuns.h"

#include <algorithm>

namespace QEL::VY7::Curve {

using Element::CKXStage;

// Expects start before end. With entries 0:1, 100:2, 200:-1, setting 50 to 150 to stage 3 inserts
// 50:3, passes over 100:2 while remembering stage 2, inserts 150:2 and erases the old 100 entry.
void CStageRuns::Set(int start, int end, int type) {
    auto p = std::lower_bound(m_runs.begin(), m_runs.end(), CKXStage(start, 0), CKXStage::CompareByTime);
    std::ptrdiff_t cover = 0;
    int inEffect = -1;
    if (p != m_runs.end() && p->GetTime() == start)
        inEffect = p->GetStage();
    else if (p != m_runs.begin())
        inEffect = std::prev(p)->GetStage();

    // An equal stage just before simply extends, so no new entry is made at the start.
    if (p != m_runs.begin() && std::prev(p)->GetStage() == type) {
        cover = std::prev(p) - m_runs.begin();
    } else if (p != m_runs.end() && p->GetTime() == start) {
        p->SetType(static_cast<unsigned>(type));
        cover = p - m_runs.begin();
    } else {
        // begin() only after the insert: the insert may move the runs.
        const auto inserted = m_runs.insert(p, CKXStage(start, type));
        cover = inserted - m_runs.begin();
    }

    std::size_t next = static_cast<std::size_t>(cover) + 1;
    while (next < m_runs.size() && m_runs[next].GetTime() < end) {
        inEffect = m_runs[next].GetStage();
        ++next;
    }
    std::size_t endIndex = next;
    if (next < m_runs.size()) {
        if (m_runs[next].GetTime() != end)
            m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(next), CKXStage(end, inEffect));
    } else {
        m_runs.push_back(CKXStage(end, -1));
    }
    // The end entry sits at endIndex and survives, as the erased range stops before it.
    m_runs.erase(m_runs.begin() + cover + 1, m_runs.begin() + static_cast<std::ptrdiff_t>(endIndex));
}

int CStageRuns::IndexInEffectAt(int time) const {
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), CKXStage(time, 0), CKXStage::CompareByTime);
    if (it == m_runs.begin())
        return -1;
    return static_cast<int>(std::prev(it) - m_runs.begin());
}

} // namespace QEL::VY7::Curve
