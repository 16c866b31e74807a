/*
 * Reduces each channel's events by joining rapid ones that nearly touch, then interleaves the two
 * lists by start time. Merge runs Compact on each channel first, so events of different channels
 * are never joined.
 */
#include "eogdetect/internal/CEogEventMerger.h"

#include <algorithm>

namespace QEL::EogDetect {

std::vector<EogEvent> CEogEventMerger::Compact(const std::vector<EogEvent>& events) {
    std::vector<EogEvent> compacted;
    compacted.reserve(events.size());
    // An index into the output, which lets a rapid event join the last rapid one even when slow or
    // other events lie between them.
    size_t lastRapid = 0;
    bool haveRapid = false;
    for (const EogEvent& event : events) {
        if (event.subtype == 1 && haveRapid) {
            EogEvent& previous = compacted[lastRapid];
            const int previousEnd = previous.start + previous.duration;
            // An event from 1000 lasting 300 ends at 1300: a start at 1799 is joined, one at 1800
            // stays separate.
            if (event.start < previousEnd + kJoinGapMs) {
                // Spans both; a later event inside the earlier one does not shorten it.
                previous.duration = std::max(previousEnd, event.start + event.duration) - previous.start;
                continue;
            }
        }
        compacted.push_back(event);
        if (event.subtype == 1) {
            lastRapid = compacted.size() - 1;
            haveRapid = true;
        }
    }
    return compacted;
}

std::vector<EogEvent> CEogEventMerger::Merge(const std::vector<EogEvent>& channel1,
                                             const std::vector<EogEvent>& channel2) {
    // Compact keeps the input order, and std::merge needs both lists sorted by start.
    const std::vector<EogEvent> first = Compact(channel1);
    const std::vector<EogEvent> second = Compact(channel2);
    std::vector<EogEvent> merged;
    merged.reserve(first.size() + second.size());
    // std::merge takes from the first list on ties.
    std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(merged),
               [](const EogEvent& a, const EogEvent& b) { return a.start < b.start; });
    return merged;
}

} // namespace QEL::EogDetect
