#pragma once
// The stored events that new events of a detection pass are tested against,
// grouped by the kind that decides a conflict and sorted once, so a batch of
// N new events against M stored ones costs O((N + M) log M).
//
// A stored event [s, e] (e = s + duration) conflicts with a new one [a, b]
// when s lies in [a, b], or e lies in [a, b], or s < a and e > b (both ends
// included, so touching events conflict). Kinds: types 1, 8 and 11 count per
// channel, type 10 per subtype, every other type per main type.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace QEL::VY7::DAL {

class CEventConflictIndex {
public:
    void Add(std::int64_t startMs, std::int64_t durationMs, int type, int subtype, int waveNumber);
    // Call once after the last Add, before the first Conflicts.
    void Finish();
    bool Conflicts(std::int64_t startMs, std::int64_t durationMs, int type, int subtype,
                   int waveNumber) const;

private:
    using Key = std::pair<int, int>;
    using Interval = std::pair<std::int64_t, std::int64_t>;
    struct Group {
        std::vector<Interval> byStart;
        // Largest end among byStart[0..i].
        std::vector<std::int64_t> maxEndUpTo;
        // Negative durations do not fit the sorted search; there are few.
        std::vector<Interval> reversed;
    };

    static Key KeyOf(int type, int subtype, int waveNumber);

    std::map<Key, Group> m_groups;
};

} // namespace QEL::VY7::DAL
