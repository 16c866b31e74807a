/*
 * Sorts stored events into groups by kind and tells whether a new event overlaps one of its own
 * kind. Add files each interval under the key KeyOf gives, Finish sorts the groups and builds a
 * running maximum of their ends, and Conflicts reads that table after one binary search. Before
 * Finish, maxEndUpTo is still empty, so a lookup would index past its end.
 */
#include "studystore/internal/CEventConflictIndex.h"

#include <algorithm>

namespace QEL::VY7::DAL {

namespace {

bool Overlaps(std::int64_t s, std::int64_t e, std::int64_t a, std::int64_t b) {
    return (a <= s && s <= b) || (a <= e && e <= b) || (s < a && e > b);
}

} // namespace

CEventConflictIndex::Key CEventConflictIndex::KeyOf(int type, int subtype, int waveNumber) {
    switch (type) {
        case 1:  // bad data
        case 8:  // leg movement
        case 11: // eye movement
            return {type, waveNumber};
        case 10: // characteristic wave
            return {type, subtype};
        default:
            return {type, 0};
    }
}

void CEventConflictIndex::Add(std::int64_t startMs, std::int64_t durationMs, int type, int subtype,
                              int waveNumber) {
    Group& group = m_groups[KeyOf(type, subtype, waveNumber)];
    const Interval interval{startMs, startMs + durationMs};
    // A stored start of 10 with duration -5 becomes {10, 5}, which Conflicts tests one by one.
    if (durationMs < 0)
        group.reversed.push_back(interval);
    else
        group.byStart.push_back(interval);
}

void CEventConflictIndex::Finish() {
    for (auto& [key, group] : m_groups) {
        std::sort(group.byStart.begin(), group.byStart.end());
        group.maxEndUpTo.resize(group.byStart.size());
        std::int64_t maxEnd = INT64_MIN;
        for (std::size_t i = 0; i < group.byStart.size(); ++i) {
            // Ends 50, 20, 70 give 50, 50, 70, so a long early event still counts behind shorter
            // later ones.
            maxEnd = std::max(maxEnd, group.byStart[i].second);
            group.maxEndUpTo[i] = maxEnd;
        }
    }
}

bool CEventConflictIndex::Conflicts(std::int64_t startMs, std::int64_t durationMs, int type, int subtype,
                                    int waveNumber) const {
    const auto it = m_groups.find(KeyOf(type, subtype, waveNumber));
    if (it == m_groups.end())
        return false;
    const Group& group = it->second;
    const std::int64_t a = startMs;
    const std::int64_t b = startMs + durationMs;
    for (const auto& [s, e] : group.reversed)
        if (Overlaps(s, e, a, b))
            return true;
    // A new event of negative duration breaks the a <= b that the search below relies on, so the
    // whole group is scanned.
    if (a > b) {
        for (const auto& [s, e] : group.byStart)
            if (Overlaps(s, e, a, b))
                return true;
        return false;
    }
    // With s <= e and a <= b the test is s <= b and e >= a: among the events
    // starting at or before b, the one ending last decides.
    const auto past =
        std::upper_bound(group.byStart.begin(), group.byStart.end(), b,
                         [](std::int64_t value, const Interval& iv) { return value < iv.first; });
    // Stored [0, 50] and [10, 20] against new [30, 40]: both start by 40, count is 2, and the
    // largest end 50 >= 30 means a conflict.
    const auto count = past - group.byStart.begin();
    return count > 0 && group.maxEndUpTo[static_cast<std::size_t>(count - 1)] >= a;
}

} // namespace QEL::VY7::DAL
