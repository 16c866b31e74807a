#pragma once
// The sleep staging pass of the automatic analysis: one EEG channel and the
// two EOG channels, filtered as the review shows them and aligned to the
// same seconds, go epoch by epoch to the staging library; its stages replace
// the unconfirmed epochs in one transaction. Confirmed epochs are never
// rewritten, and a missing EEG channel (NotRun), an unreadable block or a
// failing library (Failed, told) keep the earlier stages.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

namespace QEL::VY7::Analysis::Auto {

constexpr int kEog1Channel = 2306;
constexpr int kEog2Channel = 2562;

// The stage written for a library code: 0 W, 1 N1, 2 N2, 3 N3, 6 R; any
// other code repeats `previous`.
AUTOANALYSIS_EXPORT int StageOfCode(int code, int previous);

AUTOANALYSIS_EXPORT PassOutcome SleepStageAutoAnalysis(const AnalysedRange& range,
                                                       Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                                       const PassContext& context);

} // namespace QEL::VY7::Analysis::Auto
