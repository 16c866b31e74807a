#pragma once
// analysis-cli check-name NAME [--root OUT --case GUID]
// The new-analysis name dialog's OK on NAME: exit 0 when it is accepted
// (the trimmed name printed), else the refusal's message key and exit 1.
// With a case, the names and folders of its analyses count as taken.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CCheckNameCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 accepted, 1 refused, 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
