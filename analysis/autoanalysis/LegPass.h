#pragma once
// The leg-movement pass of the automatic analysis: it detects over the
// whole analysed range first and only then replaces the earlier unconfirmed
// leg events in one transaction; a recording without leg channels (NotRun),
// a leg channel that cannot be read, a filter that needs too long a lead-in
// or a detector that fails (Failed, told) leaves them as they were.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

namespace QEL::VY7::Analysis::Auto {

constexpr int kFirstLegChannel = 3342;
constexpr int kSecondLegChannel = 3856;

// The stored sub-type of a LegDetect record: a single movement 1 on the
// first leg, 2 on the second; a member of a PLM series 3.
constexpr int LegSubtype(int side, int kind) {
    return kind != 1 ? 3 : side == 1 ? 1 : 2;
}

// Limb movements and PLM series (type 8) on 3342 and, for the "J8 Pro",
// also on 3856, every movement on the channel it was found on.
AUTOANALYSIS_EXPORT PassOutcome PLMEventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                                     CStudyDatabase& db, const PassContext& context);

} // namespace QEL::VY7::Analysis::Auto
