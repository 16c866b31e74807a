#pragma once
// The type of an apnea from respiratory effort, by the AASM rule:
// obstructive when effort goes on throughout, central when it is absent
// throughout, mixed when it is absent at first and present in the later
// part. Effort is present at an instant while the envelope of any usable
// effort channel reaches a quarter of that channel's baseline excursion
// (half of it for the envelope, which measures one side). A channel is
// usable when its baseline is known and its envelope covers the apnea. The
// first and last 2 s (at most 15 % of the apnea) are left out: the breaths
// around the apnea reach into them. "Throughout" allows a fifth of the time
// otherwise.

#include "detection/respdetect/internal/CBreathTracker.h"

#include <vector>

namespace QEL::RespDetect {

class CEffortClassifier {
public:
    static constexpr double kPresentFraction = 0.25;
    static constexpr double kThroughout = 0.8;
    static constexpr double kEdgeSeconds = 2.0;
    static constexpr double kEdgeShare = 0.15;

    // RespEventKind of the apnea [start, end): obstructive, central, mixed, or
    // apnea (not classified) when no effort channel is usable.
    static int Classify(double start, double end, const std::vector<const CBreathTracker*>& effort);
};

} // namespace QEL::RespDetect
