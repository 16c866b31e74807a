#pragma once
// The leg-movement detector behind the C interface: two leg trackers and
// the result of the last GetResult.

#include "detection/legdetect/LegDetect.h"
#include "detection/legdetect/internal/CLegSettings.h"
#include "detection/legdetect/internal/CLegTracker.h"

#include <vector>

namespace QEL::LegDetect {

class CLegDetector {
public:
    CLegDetector();

    bool SetParams(int rate, int sensibility, int singleMinMs, int singleMaxMs, int plmsMinNumber,
                   int plmsMinMs, int plmsMaxMs);
    bool Analyze(const unsigned short* first, const unsigned short* second, int count);
    const LegMovement* Result(int& count);

private:
    LegSettings m_settings;
    CLegTracker m_first;
    CLegTracker m_second;
    std::vector<LegMovement> m_result;
    // Samples fed so far (per channel), for the bound on the result.
    long long m_fed = 0;
    // The result no longer matches what was analysed.
    bool m_stale = true;
};

} // namespace QEL::LegDetect
