#pragma once
// From the movements of both legs to the reported records: the duration
// rule, bilateral movements (the two legs overlapping or less than 0.5 s
// apart, at most 15 s together) and the periodic series.

#include "detection/legdetect/LegDetect.h"
#include "detection/legdetect/internal/CLegSettings.h"
#include "detection/legdetect/internal/CLegTracker.h"

#include <vector>

namespace QEL::LegDetect {

class CPlmSeries {
public:
    // Records in start order (side 1 first at equal starts), numbered from 1.
    static std::vector<LegMovement> Build(const std::vector<Movement>& first,
                                          const std::vector<Movement>& second, const LegSettings& settings);
};

} // namespace QEL::LegDetect
