/*
 * Opens the named analysis of a case or creates it, by handing the arguments to CStudyOpening in
 * its open-or-create way and passing its result on.
 */
#include "tools/src/analysis-cli/CContextCommand.h"

#include "tools/src/analysis-cli/CStudyOpening.h"

namespace QEL::Tools::AnalysisCli {

std::string CContextCommand::Usage() {
    return CStudyOpening::Usage("context", "opens the analysis NAME of the case, or creates it when the case "
                                           "has none of\n      that name, as the analysis dialog's OK does");
}

const std::set<std::string>& CContextCommand::Options() {
    return CStudyOpening::Options();
}

int CContextCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    const int result = CStudyOpening::Run(CStudyOpening::Way::OpenOrCreate, args, output, error);
    // Only usage errors get the command's name in front; other errors keep their own words.
    if (result == 2)
        error = "context " + error;
    return result;
}

} // namespace QEL::Tools::AnalysisCli
