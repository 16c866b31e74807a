#pragma once
// The respiration pass of the automatic analysis: it detects over the
// whole analysed range first and only then replaces the earlier unconfirmed
// respiratory events in one transaction; a missing flow channel (NotRun), a
// block that cannot be read or a detector that fails (Failed, told) leaves
// them as they were.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

namespace QEL::VY7::Analysis::Auto {

// The flow channels: flow, flow-T and the ventilator's flow.
constexpr bool IsFlowChannel(int code) {
    return code == 6 || code == 26 || code == 65;
}
// The ventilator's channels come from the ventilator recording.
constexpr bool IsVentilatorChannel(int code) {
    return code >= 65 && code <= 67;
}
constexpr int kVentilatorDeviceType = 0x10000;

// The stored sub-type of a RespDetect kind (1 hypopnea 4, 2 apnea 8,
// 3 obstructive 1, 4 central 2, 5 mixed 3); 0 for any other kind.
AUTOANALYSIS_EXPORT int RespirationSubtype(int kind);

// Apneas and hypopneas (type 5) from every channel selected for type 5,
// with SpO2 when the rule includes it (else the user is asked whether to go
// on without). Stored on the first flow channel used. The ventilator's
// channels are read where the review draws them on the night; where the
// ventilator has no second the detector gets none of its samples (a gap),
// and a ventilator with no second in the range is not used.
AUTOANALYSIS_EXPORT PassOutcome RespirationEventAutoAnalysis(const AnalysedRange& range,
                                                             Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                                             const PassContext& context);

} // namespace QEL::VY7::Analysis::Auto
