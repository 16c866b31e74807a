#pragma once
// analysis-cli print --root OUT --case GUID --name NAME --out FILE.pdf [--pos S --timebase S]
// analysis-cli view-shot --root OUT --case GUID --name NAME --out FILE.png [--pos S --timebase S]
// Opens the analysis in the signal view's window off screen as the review
// program does, moves to the page and prints it as one landscape A4 PDF
// page, or saves a picture of the window.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <set>
#include <string>

namespace QEL::Tools::AnalysisCli {

class CPrintCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 done, 1 the study cannot be opened or the file not written, 2 usage.
    static int Print(const CliArguments& args, std::string& output, std::string& error);
    static int Shot(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
