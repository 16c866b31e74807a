#pragma once
// The study of a record folder as the review program describes it to the
// report library, and the shared options of the report test aids.

#include "reportkit/CReportInfo.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ReportTool {

struct StudyOptions {
    std::filesystem::path study;
    std::string analysis = "Auto";
    bool haveStart = false;
    bool haveEnd = false;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// Takes --study, --analysis, --start, --end at argv[i] (advancing i); false
// when argv[i] is none of them. `error` is set when a value is bad.
bool ParseStudyOption(int argc, char** argv, int& i, StudyOptions& options, bool& error);
// Fills `info` and the window (default: the whole recording); false with a
// message on stderr when the folder holds no patient.
bool LoadStudy(StudyOptions& options, QEL::VY7::Report::CReportInfo& info, const char* tool);
std::filesystem::path ProgramFolder();

} // namespace ReportTool
