#pragma once
// analysis-cli cases --root OUT [--cloud 0|1] [--local 0|1] [--evaluated 0|1]
//                    [--not-evaluated 0|1]
// The rows of the case dialog (repaired and trimmed as it shows them), one
// line per case with "|" between the columns.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CCasesCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 done, 1 the cases cannot be read, 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
