#pragma once
// The passes that work on the R waves of a finished R-wave run, on the same
// EcgDetect object: HRV per 5-minute block (HRVLogTable), pulse transit time
// with estimated blood pressures per 5-second block (PTTInfoTable) and the
// ST level per 5-second block (STInfoTable). Each replaces its whole table
// in one transaction, after the library has answered.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/EcgPasses.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

#include <string>

namespace QEL::VY7::Analysis::Auto {

// "%2d : %2d : %2d" of a time of day in seconds, hours modulo 24.
AUTOANALYSIS_EXPORT std::string HrvBlockTime(long long seconds);
// Average of the two readings, 120 / 80 when that is not positive.
AUTOANALYSIS_EXPORT void PttCalibration(const PassContext& context, int& systolic, int& diastolic);

// Each needs `state` from a successful R-wave run on `detector`.
// PTT and ST read through `state`'s callback again (a channel it cannot
// read fails the pass, told); PTT without a pulse channel is NotRun.
AUTOANALYSIS_EXPORT PassOutcome HRVAutoAnalysis(const AnalysedRange& range, CStudyDatabase& db,
                                                const PassContext& context, EcgDetector* detector,
                                                const EcgRunState& state);
AUTOANALYSIS_EXPORT PassOutcome PTTAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                                CStudyDatabase& db, const PassContext& context,
                                                EcgDetector* detector, EcgRunState& state);
AUTOANALYSIS_EXPORT PassOutcome STAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                               CStudyDatabase& db, const PassContext& context,
                                               EcgDetector* detector, EcgRunState& state);

} // namespace QEL::VY7::Analysis::Auto
