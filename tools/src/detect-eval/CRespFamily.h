#pragma once
// detect-eval resp: RespDetect fed as the respiration pass feeds it (the
// selected respiratory channels of the model, each through its filter chain
// with its read-ahead, plus raw SpO2, in one-hour blocks) against the planted
// apneas and hypopneas. A planted hypopnea counts only where the rules can
// see it: with SpO2, when its desaturation reaches ODPercent.
//
// Rows apnea, hypopnea, obstructive, central, mixed; then the type confusion
// of the matched apneas and the AHI of truth and detection per hour of sleep.

#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <string>

namespace QEL::Tools::DetectEval {

class CRespFamily {
public:
    // 0 with a message when the pass would not run.
    static int Run(EvalContext& context, FamilyReport& report, std::string& error);
};

} // namespace QEL::Tools::DetectEval
