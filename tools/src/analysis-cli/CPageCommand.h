#pragma once
// analysis-cli page --root OUT --case GUID --name NAME --pos SECONDS --len SECONDS
//                   --width PX --channel CODE [--count-points | --points]
// Loads one page of a shown channel as the signal view does (the channel's
// curve off screen, the page from review second --pos, --len seconds per
// screen, reduced for a screen --width pixels wide) and prints the number
// of points, or one "ms value flag" line per point.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CPageCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    static const std::set<std::string>& Flags();
    // 0 done, 1 the study, recording or channel cannot be used, 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
