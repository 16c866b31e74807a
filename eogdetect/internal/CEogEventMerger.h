#pragma once
// Last step of the detection: rapid movements close together on one channel
// become one event, and the two channel lists are merged by start time.

#include "eogdetect/EogDetect.h"

#include <vector>

namespace QEL::EogDetect {

class CEogEventMerger {
public:
    static constexpr int kJoinGapMs = 500;

    // A rapid event starting less than 500 ms after the end of the previous
    // rapid event of the list is joined to it; other events pass unchanged.
    static std::vector<EogEvent> Compact(const std::vector<EogEvent>& events);

    // Both lists compacted and merged by start, channel 1 first on equal starts.
    static std::vector<EogEvent> Merge(const std::vector<EogEvent>& channel1,
                                       const std::vector<EogEvent>& channel2);
};

} // namespace QEL::EogDetect
