#pragma once
// analysis-cli events-txt --root OUT --case GUID --name NAME [FILE]
// Opens the analysis as the review program does, builds the event list pane
// as it shows after opening (every main type ticked) and writes its export:
// into FILE, or without FILE where the pane's button writes it (Events.txt
// in the analysis folder). Prints the pane's message; on a failure the
// error message naming the file goes to standard error (exit 1).

#include "tools/src/analysis-cli/CCliArguments.h"

#include <set>
#include <string>

namespace QEL::Tools::AnalysisCli {

class CEventsTxtCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 written, 1 the study cannot be opened or the file not written, 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
