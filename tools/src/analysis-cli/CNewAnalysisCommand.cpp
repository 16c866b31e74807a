/*
 * Creates a new analysis by handing the arguments to CStudyOpening in its Create mode; the options
 * are the shared ones too.
 */
#include "tools/src/analysis-cli/CNewAnalysisCommand.h"

#include "tools/src/analysis-cli/CStudyOpening.h"

namespace QEL::Tools::AnalysisCli {

std::string CNewAnalysisCommand::Usage() {
    return CStudyOpening::Usage(
        "new-analysis",
        "creates the new analysis NAME of the case from the model's defaults and the\n      recording");
}

const std::set<std::string>& CNewAnalysisCommand::Options() {
    return CStudyOpening::Options();
}

int CNewAnalysisCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    const int result = CStudyOpening::Run(CStudyOpening::Way::Create, args, output, error);
    // The shared code does not know which command called it, so a usage error gets the name here.
    // Results 0 and 1 pass through unchanged.
    if (result == 2)
        error = "new-analysis " + error;
    return result;
}

} // namespace QEL::Tools::AnalysisCli
