#pragma once
// What the review program gives the report library of the open study besides
// its folders: the time window the report covers, in milliseconds from the
// recording start (the recording's own extent, narrowed by the one
// analysis-range row: the user's epochs, or the lights-off and lights-on
// markers), and the recording's length as the report prints it. The report
// test aids take both from here too, so their reports match the program's.

#include "analysis/shell/analysisshell_export.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis {

struct AnalysisContext;

struct ReportRangeRow {
    std::string flag;
    std::string startEpoch;
    std::string endEpoch;
};

struct ReportWindowSpan {
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;
};

// `recordStartMs`/`recordEndMs`: the recording's third and last stored
// second less 2000 ms. The lights times are those of the first marker row of
// each kind, when there is one.
ANALYSISSHELL_EXPORT ReportWindowSpan ComputeReportWindow(std::uint32_t recordStartMs,
                                                          std::uint32_t recordEndMs,
                                                          const std::vector<ReportRangeRow>& ranges,
                                                          std::optional<std::int64_t> lightsOffMs,
                                                          std::optional<std::int64_t> lightsOnMs);

// The report window of a study: the recording's device-time index (at least
// three stored seconds) read from `rawDataPath`, the range rows and the
// lights markers from the analysis database in `analysisFolder` on a
// connection of its own. None when the recording cannot be read.
ANALYSISSHELL_EXPORT std::optional<ReportWindowSpan>
DetermineReportWindow(const std::filesystem::path& rawDataPath, const std::filesystem::path& analysisFolder);
// The same for the open study.
ANALYSISSHELL_EXPORT std::optional<ReportWindowSpan> DetermineReportWindow(const AnalysisContext& context);

// The recording's length as the signal view sets it for the report: from the
// first to the last entry of its time index from 2000 ms on, "HH:MM:SS".
ANALYSISSHELL_EXPORT std::string ReportDurationText(int firstDeviceMs, int lastDeviceMs);
// The same read from the recording; none when it cannot be read or holds no
// such entry.
ANALYSISSHELL_EXPORT std::optional<std::string>
DetermineReportDuration(const std::filesystem::path& rawDataPath);

} // namespace QEL::VY7::Analysis
