#pragma once
// analysis-cli prepare --root OUT --case GUID --name NAME
// Runs the load-time preparation of the signal view on the analysis: the
// body-position runs (PositionFragmentTable) and, for the RQ-600A and
// RQ-600B, the first sleep stages (SleepStageLogTable); prints the rows
// of both tables afterwards as "position VALUE START END" and
// "stage FRAME STAGE" lines.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CPrepareCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 done, 1 the study or recording cannot be used, 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
