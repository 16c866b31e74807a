#pragma once
// detect-eval snore: SnoreDetect fed as the snore pass feeds it (the one
// selected snore channel through its filter chain with its read-ahead,
// one-hour blocks, Sensibility of the rule row, the result of the last call)
// against the planted snores. Row snore.

#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <string>

namespace QEL::Tools::DetectEval {

class CSnoreFamily {
public:
    static int Run(EvalContext& context, FamilyReport& report, std::string& error);
};

} // namespace QEL::Tools::DetectEval
