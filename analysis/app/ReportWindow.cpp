/*
 * Narrows the recording's span only when there is exactly one range row: flag 1 takes the row's
 * epochs, another flag the lights markers, snapped to 30 s epochs.
 */
#include "analysis/app/ReportWindow.h"

#include <algorithm>
#include <charconv>

namespace QEL::VY7::Analysis::App {

namespace {

// Text that does not start with a number, empty text included, gives 0.
long long ToNumber(const std::string& text) {
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

ReportWindowSpan ComputeReportWindow(std::uint32_t recordStartMs, std::uint32_t recordEndMs,
                                     const std::vector<ReportRangeRow>& ranges,
                                     std::optional<std::int64_t> lightsOffMs,
                                     std::optional<std::int64_t> lightsOnMs) {
    ReportWindowSpan span{recordStartMs, recordEndMs};
    if (ranges.size() != 1)
        return span;
    const ReportRangeRow& row = ranges.front();
    if (ToNumber(row.flag) == 1) {
        // Epochs count from 1 and the end epoch is included: 3 to 5 gives 60000 to 150000 ms.
        span.startMs = static_cast<std::uint32_t>((ToNumber(row.startEpoch) - 1) * 30000);
        span.endMs = std::min(span.endMs, static_cast<std::uint32_t>(ToNumber(row.endEpoch) * 30000));
        return span;
    }
    if (lightsOffMs)
        span.startMs = static_cast<std::uint32_t>(*lightsOffMs / 1000 / 30 * 30000);
    // Ends after the epoch holding the marker: 95000 ms gives 120000.
    if (lightsOnMs)
        span.endMs =
            std::min(span.endMs, static_cast<std::uint32_t>(*lightsOnMs / 1000 / 30 * 30000 + 30000));
    return span;
}

} // namespace QEL::VY7::Analysis::App
