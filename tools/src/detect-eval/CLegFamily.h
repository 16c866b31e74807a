#pragma once
// detect-eval leg: LegDetect fed as the leg pass feeds it (channels 3342 and,
// for the J8 Pro, 3856, each through its filter chain with its read-ahead,
// one-hour chunks, the default rule row) against the planted leg movements.
// Rows lm (every movement, matched on its own leg) and plm (members of a
// series); the note "plmi T D" gives the PLM index of truth and detection
// per hour of sleep, a bilateral movement counted once.

#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <string>

namespace QEL::Tools::DetectEval {

class CLegFamily {
public:
    static int Run(EvalContext& context, FamilyReport& report, std::string& error);
};

} // namespace QEL::Tools::DetectEval
