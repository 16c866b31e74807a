/*
 * Opens an existing analysis by handing the arguments to CStudyOpening in its Open mode; the
 * options are the shared ones too.
 */
#include "tools/src/analysis-cli/COpenAnalysisCommand.h"

#include "tools/src/analysis-cli/CStudyOpening.h"

namespace QEL::Tools::AnalysisCli {

std::string COpenAnalysisCommand::Usage() {
    return CStudyOpening::Usage(
        "open-analysis",
        "opens the existing analysis NAME of the case (\"Default\" is prepared on each\n      opening)");
}

const std::set<std::string>& COpenAnalysisCommand::Options() {
    return CStudyOpening::Options();
}

int COpenAnalysisCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    const int result = CStudyOpening::Run(CStudyOpening::Way::Open, args, output, error);
    // Only a usage error gets the command's name in front, as the shared code cannot supply it.
    // Other errors are passed on as they are.
    if (result == 2)
        error = "open-analysis " + error;
    return result;
}

} // namespace QEL::Tools::AnalysisCli
