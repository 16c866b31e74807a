#pragma once
// analysis-cli new-analysis --root OUT --case GUID --name NAME (see CStudyOpening).

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CNewAnalysisCommand {
public:
    static std::string Usage();
    static const std::set<std::string>& Options();
    // 0 done, 1 refused or failed, 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
