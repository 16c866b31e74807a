#pragma once
// The eye-movement pass of the automatic analysis: both EOG channels,
// each filtered and aligned by its own delay, fed in step to the EOG
// library; the movements go to the channel the library names (type 11),
// placed on the review axis where they lie on the curves. A night longer
// than the library holds is analysed in overlapping parts.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

namespace QEL::VY7::Analysis::Auto {

// How a night is cut for the detector, which holds 60,000 s at its 250 Hz:
// parts of `partMs` that overlap by `overlapMs` (both whole 30-s pieces),
// each part's events kept up to the middle of the overlap with the next.
struct EyeMoveParts {
    int partMs = 57'600'000;
    int overlapMs = 600'000;
};

// A recording without both EOG channels is NotRun; a block that cannot be
// read shows an error and keeps the earlier eye movements (Failed). Each
// EOG channel is brought from its stored rate to the detector's 250 Hz.
AUTOANALYSIS_EXPORT PassOutcome EyeMoveAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                                    CStudyDatabase& db, const PassContext& context,
                                                    const EyeMoveParts& parts = {});

} // namespace QEL::VY7::Analysis::Auto
