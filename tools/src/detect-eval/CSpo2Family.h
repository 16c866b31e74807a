#pragma once
// detect-eval spo2: Spo2Detect fed as the SpO2 pass feeds it (channel 21
// raw, one-hour blocks, the rule row) against the planted desaturations that
// reach ODPercent. Row desaturation; a note says for how many matched events
// the detail bytes (initial, lowest, last) equal the planted ones.

#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <string>

namespace QEL::Tools::DetectEval {

class CSpo2Family {
public:
    static int Run(EvalContext& context, FamilyReport& report, std::string& error);
};

} // namespace QEL::Tools::DetectEval
