#pragma once
// The automatic analysis from the command line:
//   auto --root OUT|--suite --case GUID --name NAME --job LIST
//       runs the worker without a dialog (LIST: pass names, all or none),
//       prints each progress text and "log=" with the log file it wrote;
//       --suite takes the study from the suite's own data folders;
//   range --root OUT --case GUID --name NAME
//       prints the analysed range's start and end in device ms.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CAutoCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& AutoOptions();
    static const std::set<std::string>& AutoFlags();
    static const std::set<std::string>& RangeOptions();
    // 0 done, 1 the study cannot be used or the run stopped, 2 usage.
    static int Auto(const CliArguments& args, std::string& output, std::string& error);
    static int Range(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
