/*
 * Gathers filled seconds and jumps of the time index into one list of lost stretches and answers
 * questions about it. The constructor sorts and merges, so starts and ends both ascend and no
 * stretches overlap. The binary searches and the plain sum in Total rest on that order; Shifted
 * keeps it by moving both ends equally.
 */
#include "buffer/CLostTime.h"

#include "buffer/CKXBuffer.h"

#include <algorithm>

namespace QEL::VY7::Buffer {

CLostTime::CLostTime(std::vector<Stretch> stretches) {
    std::sort(stretches.begin(), stretches.end(),
              [](const Stretch& a, const Stretch& b) { return a.startMs < b.startMs; });
    for (const Stretch& s : stretches) {
        if (s.endMs <= s.startMs)
            continue;
        // The larger end is kept because a stretch may lie inside the previous one: [1000, 5000)
        // then [2000, 3000) stays [1000, 5000).
        if (!m_stretches.empty() && s.startMs <= m_stretches.back().endMs)
            m_stretches.back().endMs = std::max(m_stretches.back().endMs, s.endMs);
        else
            m_stretches.push_back(s);
    }
}

CLostTime CLostTime::Of(const CKXBuffer& recording) {
    std::vector<Stretch> stretches;
    for (const CKXBuffer::FilledStretch& filled : recording.GetFilledStretches())
        stretches.push_back({std::int64_t{filled.firstSecond} * 1000,
                             (std::int64_t{filled.firstSecond} + filled.seconds) * 1000});
    int count = 0;
    // An entry accounts for 1000 ms, so 5000 followed by 9000 loses [6000, 9000), and a step of
    // exactly 1000 loses nothing.
    const int* times = recording.GetDeviceTime(count);
    // A step back is a clock that was set again, no lost time.
    for (int i = 1; times != nullptr && i < count; ++i)
        if (std::int64_t{times[i]} - times[i - 1] > 1000)
            stretches.push_back({std::int64_t{times[i - 1]} + 1000, times[i]});
    return CLostTime(std::move(stretches));
}

CLostTime CLostTime::Shifted(std::int64_t ms) const {
    CLostTime moved = *this;
    for (Stretch& s : moved.m_stretches) {
        s.startMs += ms;
        s.endMs += ms;
    }
    return moved;
}

std::int64_t CLostTime::Total() const {
    std::int64_t total = 0;
    for (const Stretch& s : m_stretches)
        total += s.endMs - s.startMs;
    return total;
}

// Only the last stretch starting at or before ms can hold it; its end is excluded.
bool CLostTime::Contains(std::int64_t ms) const {
    const auto after = std::upper_bound(m_stretches.begin(), m_stretches.end(), ms,
                                        [](std::int64_t t, const Stretch& s) { return t < s.startMs; });
    return after != m_stretches.begin() && ms < std::prev(after)->endMs;
}

std::int64_t CLostTime::Within(std::int64_t fromMs, std::int64_t toMs) const {
    std::int64_t lost = 0;
    if (toMs <= fromMs)
        return 0;
    // Starts at the first stretch ending after fromMs, then clips each to the window: [1000, 3000)
    // and [5000, 8000) within [2000, 6000) give 1000 + 1000 = 2000.
    auto s = std::upper_bound(m_stretches.begin(), m_stretches.end(), fromMs,
                              [](std::int64_t t, const Stretch& x) { return t < x.endMs; });
    for (; s != m_stretches.end() && s->startMs < toMs; ++s)
        lost += std::min(toMs, s->endMs) - std::max(fromMs, s->startMs);
    return lost;
}

// A loss starting exactly at ms is passed over.
std::int64_t CLostTime::NextLossAfter(std::int64_t ms) const {
    const auto next = std::upper_bound(m_stretches.begin(), m_stretches.end(), ms,
                                       [](std::int64_t t, const Stretch& s) { return t < s.startMs; });
    return next == m_stretches.end() ? -1 : next->startMs;
}

} // namespace QEL::VY7::Buffer
