#pragma once
// analysis-cli trend-pictures --root OUT --case GUID --name NAME OUT_DIR [--titration]
// Builds the trend pane of the analysis off screen and writes its report
// pictures into OUT_DIR as the report's request does (the folder emptied
// first, one 1000 x 120 BMP per shown trend; --titration adds the
// ventilator trends). Prints each written file.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <set>
#include <string>

namespace QEL::Tools::AnalysisCli {

class CTrendPicturesCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    static const std::set<std::string>& Flags();
    // 0 done, 1 the study cannot be opened or a picture failed, 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
