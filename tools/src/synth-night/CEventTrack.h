#pragma once
// The planned events of one kind in start order, walked second by second.

#include "tools/src/synth-night/SynthEvent.h"

#include <cstddef>
#include <vector>

namespace QEL::Tools::SynthNight {

class CEventTrack {
public:
    void Add(const SynthEvent* event) { m_events.push_back(event); }

    // Calls fn(event) for every event that overlaps [from, to). Calls must come
    // with a non-decreasing `from`: events that ended before it are passed for good.
    template <typename Fn>
    void ForOverlapping(double from, double to, Fn&& fn) {
        while (m_cursor < m_events.size() && m_events[m_cursor]->EndS() <= from)
            ++m_cursor;
        for (std::size_t i = m_cursor; i < m_events.size() && m_events[i]->startS < to; ++i)
            if (m_events[i]->EndS() > from)
                fn(*m_events[i]);
    }

private:
    std::vector<const SynthEvent*> m_events;
    std::size_t m_cursor = 0;
};

} // namespace QEL::Tools::SynthNight
