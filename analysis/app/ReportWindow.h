#pragma once
// The time window the report covers, in milliseconds from the recording
// start: the recording's own extent, narrowed by the one analysis-range row
// (the user's epochs, or the lights-off and lights-on markers).

#include "analysis/app/analysisapp_export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::App {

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
ANALYSISAPP_EXPORT ReportWindowSpan ComputeReportWindow(std::uint32_t recordStartMs,
                                                        std::uint32_t recordEndMs,
                                                        const std::vector<ReportRangeRow>& ranges,
                                                        std::optional<std::int64_t> lightsOffMs,
                                                        std::optional<std::int64_t> lightsOnMs);

// The report window of the open study: the recording's device-time index
// (at least three stored seconds) read from its folder, the range rows and
// the lights markers from the analysis database on a connection of its own.
// None when the recording cannot be read.
ANALYSISAPP_EXPORT std::optional<ReportWindowSpan> DetermineReportWindow(const AnalysisContext& context);

} // namespace QEL::VY7::Analysis::App
