#pragma once
// The planned events of one kind in start order, walked second by second.

#include "tools/src/synth-night/SynthEvent.h"

#include <cstddef>
#include <vector>

namespace QEL::Tools::SynthNight {

class CEventTrack {
public:
    void Add(const SynthEvent* event) { mEvents.push_back(event); }

    // Calls fn(event) for every event that overlaps [from, to). Calls must come
    // with a non-decreasing `from`: events that ended before it are passed for good.
    template <typename Fn>
    void ForOverlapping(double from, double to, Fn&& fn) {
        while (mCursor < mEvents.size() && mEvents[mCursor]->EndS() <= from)
            ++mCursor;
        for (std::size_t i = mCursor; i < mEvents.size() && mEvents[i]->startS < to; ++i)
            if (mEvents[i]->EndS() > from)
                fn(*mEvents[i]);
    }

private:
    std::vector<const SynthEvent*> mEvents;
    std::size_t mCursor = 0;
};

} // namespace QEL::Tools::SynthNight
