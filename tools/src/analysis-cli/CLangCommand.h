#pragma once
// analysis-cli lang --dir DIR [--stored NAME] [--root OUT]: the language the
// review program starts in with that language folder; the stored name is
// taken from --stored, else from the system database of --root. Prints the
// language's name.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CLangCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 done, 1 no language (with `error`), 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
