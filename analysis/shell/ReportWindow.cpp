/*
 * Works out which stretch of a recording a report covers and how long the recording is.
 * DetermineReportWindow takes both ends of the recording from its time index, closes it, then
 * collects the range rows and, if they are needed, the lights markers from the analysis database.
 * ComputeReportWindow turns these into the window by arithmetic alone, without touching a file.
 * The duration takes a separate path that needs only the recording.
 */
#include "analysis/shell/ReportWindow.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyDatabase.h"
#include "analysis/shell/CStudyTimes.h"
#include "buffer/CKXBuffer.h"

#include <algorithm>
#include <charconv>

namespace QEL::VY7::Analysis {

namespace {

constexpr int kLightsOn = 101;
constexpr int kLightsOff = 102;

// Text without leading digits, or too large for the type, gives 0, because from_chars then leaves
// the value as it was; "12.5" gives 12.
long long ToNumber(const std::string& text) {
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// No marker row gives no value, which leaves that end of the window at the recording's own.
std::optional<std::int64_t> FirstLightsMarker(CStudyDatabase& db, int subtype) {
    std::vector<TechnicianMarkerLogRow> rows;
    db.SelectTechnicianMarkerLog(
        "SELECT * FROM TechnicianMarkerLogTable WHERE TechnicianMarkerLogSubtypeNum = ? "
        "AND TechnicianMarkerLogMarkerType = 0",
        {subtype}, rows);
    if (rows.empty())
        return std::nullopt;
    return rows.front().TechnicianMarkerLogTime;
}

} // namespace

ReportWindowSpan ComputeReportWindow(std::uint32_t recordStartMs, std::uint32_t recordEndMs,
                                     const std::vector<ReportRangeRow>& ranges,
                                     std::optional<std::int64_t> lightsOffMs,
                                     std::optional<std::int64_t> lightsOnMs) {
    ReportWindowSpan span{recordStartMs, recordEndMs};
    // The recording's extent stands unless there is exactly one range row.
    if (ranges.size() != 1)
        return span;
    const ReportRangeRow& row = ranges.front();
    // Epochs last 30000 ms and the end epoch is included: epochs 3 to 10 give 60000 to 300000, the
    // end held to the recording's.
    if (ToNumber(row.flag) == 1) {
        // Epochs count from 1; an epoch 0 would wrap to the end of time.
        span.startMs = static_cast<std::uint32_t>(std::max(0LL, ToNumber(row.startEpoch) - 1) * 30000);
        span.endMs =
            std::min(span.endMs, static_cast<std::uint32_t>(std::max(0LL, ToNumber(row.endEpoch)) * 30000));
        return span;
    }
    // Rounds down to the start of the marker's epoch: 95000 ms is second 95, epoch index 3, so
    // 90000.
    if (lightsOffMs)
        span.startMs =
            static_cast<std::uint32_t>(std::max<std::int64_t>(0, *lightsOffMs) / 1000 / 30 * 30000);
    // Rounds to the end of the marker's epoch: 95000 ms gives 120000, and so does a marker exactly
    // at 90000.
    if (lightsOnMs)
        span.endMs = std::min(
            span.endMs,
            static_cast<std::uint32_t>(std::max<std::int64_t>(0, *lightsOnMs) / 1000 / 30 * 30000 + 30000));
    return span;
}

std::optional<ReportWindowSpan> DetermineReportWindow(const std::filesystem::path& rawDataPath,
                                                      const std::filesystem::path& analysisFolder) {
    Buffer::CKXBuffer recording(3602, 1, 0);
    if (recording.Open(rawDataPath, Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1)
        return std::nullopt;
    int count = 0;
    const int* deviceMs = recording.GetDeviceTime(count);
    // The window starts at the third stored second: fewer give none.
    if (deviceMs == nullptr || count < 3) {
        recording.Close();
        return std::nullopt;
    }
    const auto recordStart = static_cast<std::uint32_t>(deviceMs[2] - 2000);
    const auto recordEnd = static_cast<std::uint32_t>(deviceMs[count - 1] - 2000);
    recording.Close();

    // A connection of its own: the study's own connection stays as the view
    // and the panes use it.
    CStudyDatabase db;
    std::vector<ReportRangeRow> ranges;
    std::optional<std::int64_t> lightsOff;
    std::optional<std::int64_t> lightsOn;
    // If the database does not open, the rows stay empty and the report covers the whole
    // recording.
    if (db.OpenAnalysisDb(analysisFolder) == 1) {
        std::vector<AnalysisRangeRow> rows;
        db.SelectAnalysisRange(rows);
        for (const AnalysisRangeRow& row : rows)
            ranges.push_back(
                {row.AnalysisRangeMarker, row.AnalysisRangeStartFrame, row.AnalysisRangeEndFrame});
        // The same test as in ComputeReportWindow; a change to one must be made in the other, or
        // markers go unread.
        if (ranges.size() == 1 && ToNumber(ranges.front().flag) != 1) {
            lightsOff = FirstLightsMarker(db, kLightsOff);
            lightsOn = FirstLightsMarker(db, kLightsOn);
        }
        db.CloseAnalysisDb();
    }
    return ComputeReportWindow(recordStart, recordEnd, ranges, lightsOff, lightsOn);
}

std::optional<ReportWindowSpan> DetermineReportWindow(const AnalysisContext& context) {
    return DetermineReportWindow(context.m_strRawDataPath,
                                 context.m_strPatientFolder / context.m_strAnalysisName);
}

// The division drops the part second: 2000 and 3602999 are 3600999 ms apart, so 3600 s,
// "01:00:00".
std::string ReportDurationText(int firstDeviceMs, int lastDeviceMs) {
    return CStudyTimes::DurationText((lastDeviceMs - firstDeviceMs) / 1000);
}

std::optional<std::string> DetermineReportDuration(const std::filesystem::path& rawDataPath) {
    Buffer::CKXBuffer recording(3600, 1, 0);
    if (recording.Open(rawDataPath, Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1)
        return std::nullopt;
    int count = 0;
    const int* index = recording.GetDeviceTime(2000, count);
    std::optional<std::string> text;
    // A single entry is both first and last and gives a zero length.
    if (index != nullptr && count > 0)
        text = ReportDurationText(index[0], index[count - 1]);
    recording.Close();
    return text;
}

} // namespace QEL::VY7::Analysis
