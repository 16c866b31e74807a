#pragma once
// analysis-cli sql --root OUT --case GUID --db system|patient|analysis
//                  [--analysis NAME] QUERY [ARGS]
// Runs one query function of the review program's accessor on one database of
// a case that make-study laid out, with a fixed statement of the kind its
// callers use and the ARGS bound, and prints its rows ("|" between fields).

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CSqlCommand {
public:
    static std::string Usage();
    static const std::set<std::string>& Options();
    // 0 done, 1 the case or database cannot be read or the query failed, 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
