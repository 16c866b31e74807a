#pragma once
// analysis-cli context-split --start TEXT --duration TEXT: the split the
// review program makes when a study is opened; prints hour, minute, second,
// total seconds and epochs on one line.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CContextSplitCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 done, 2 usage (with `error`).
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
