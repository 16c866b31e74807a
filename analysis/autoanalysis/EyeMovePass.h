#pragma once
// The eye-movement pass of the automatic analysis: both EOG channels,
// each filtered and aligned by its own delay, fed in step to the EOG
// library; the movements go to the channel the library names (type 11),
// placed on the review axis where they lie on the curves.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

namespace QEL::VY7::Analysis::Auto {

// A missing block shows an error and keeps the earlier eye movements.
AUTOANALYSIS_EXPORT void EyeMoveAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                             CStudyDatabase& db, const PassContext& context);

} // namespace QEL::VY7::Analysis::Auto
