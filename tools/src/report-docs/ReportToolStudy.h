#pragma once
// The study of a record folder as the review program describes it to the
// report library (the same window and times, from the review program's own
// code), and the shared options of the report test aids.

#include "reportkit/CReportInfo.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ReportTool {

struct StudyOptions {
    std::filesystem::path study;
    // Empty: the study's one analysis, or "Default" among several.
    std::string analysis;
    bool haveStart = false;
    bool haveEnd = false;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The usage lines of the options below.
inline constexpr const char* kStudyOptionsUsage =
    "  --analysis: the analysis folder (default: the study's only analysis, or \"Default\")\n"
    "  --start/--end: the window in ms from the recording start (default: the review program's\n"
    "                 report window, lights off to lights on)\n";

// Takes --study, --analysis, --start, --end at argv[i] (advancing i); false
// when argv[i] is none of them. `error` is set when a value is bad.
bool ParseStudyOption(int argc, char** argv, int& i, StudyOptions& options, bool& error);
// Log lines go to the Analysis.log of the data root the study lies in (the
// folder above its record-data folder, holding SysDB), as the review program
// writes them; elsewhere none is kept. The terminal gets the tool's own words.
void LogWhereTheReviewProgramDoes(const std::filesystem::path& study);
// Prepares the study as the review program's load does (the shared
// preparation of the signal view), then fills `info`, the analysis and the
// window; false with a message on stderr when the folder holds no patient or
// no such analysis, its personal, analysis or titration database (or a
// journal of one) is refused (SQLiteDatabase::WhyNotPlainFiles; named with
// why), its night is being recorded (or its lock file cannot be read: nothing
// is written then), its recording cannot be read, or the window cannot be
// determined.
bool LoadStudy(StudyOptions& options, QEL::VY7::Report::CReportInfo& info, const char* tool);
std::filesystem::path ProgramFolder();

// The aid's own scratch folder, made fresh and private (0700) in the system's
// temporary folder, never in the study: an aid killed halfway leaves nothing
// there that the study's deletion would stop at. Removed with the object.
class CScratchFolder {
public:
    explicit CScratchFolder(const char* tool);
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    // Empty when none could be made; `Why` says why.
    const std::filesystem::path& Path() const { return m_path; }
    const std::string& Why() const { return m_why; }

private:
    std::filesystem::path m_path;
    std::string m_why;
};

} // namespace ReportTool
