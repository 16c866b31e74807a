/*
 * Works out which stretch of a recording an automatic analysis covers, and whether its epochs have
 * stages. ReadAnalysedRange builds the default range from the stored second times, then adjusts it
 * by the single settings row, asking the marker log only when that row is not for user epochs.
 * Device ms run 2000 ahead of the review axis, so epoch limits are multiples of 30000 plus 2000.
 */
#include "analysis/autoanalysis/AnalysedRange.h"

#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"

#include <cstdlib>

namespace QEL::VY7::Analysis::Auto {

namespace {

constexpr int kLightsOn = 101;
constexpr int kLightsOff = 102;

// The first marker is the one with the lowest log ID, not the earliest time; with no row the
// caller leaves that limit at its default.
std::optional<int> FirstMarkerTime(CStudyDatabase& db, int subtype) {
    std::vector<TechnicianMarkerLogRow> rows;
    db.SelectTechnicianMarkerLog(
        "SELECT * FROM TechnicianMarkerLogTable WHERE TechnicianMarkerLogSubtypeNum = ? "
        "ORDER BY TechnicianMarkerLogID",
        {subtype}, rows);
    if (rows.empty())
        return std::nullopt;
    return rows.front().TechnicianMarkerLogTime;
}

} // namespace

AnalysedRange DefaultRange(const int* deviceTimes, int count) {
    if (deviceTimes == nullptr || count < 3)
        return {};
    // The end is exclusive: times 0, 1000 ... 9000 give [2000, 9000), and exactly three times give
    // an empty range.
    return {deviceTimes[2], deviceTimes[count - 1]};
}

AnalysedRange RangeFromSettings(const AnalysedRange& defaultRange, const std::vector<AnalysisRangeRow>& rows,
                                std::optional<int> lightsOffMs, std::optional<int> lightsOnMs) {
    AnalysedRange range = defaultRange;
    if (rows.size() != 1)
        return range;
    const AnalysisRangeRow& row = rows.front();
    if (std::atoi(row.AnalysisRangeMarker.c_str()) == 1) {
        // Start frame 3 gives 62000, where epoch 3 begins; end frame 10 gives 302000, the
        // exclusive end of epoch 10.
        range.start = std::atoi(row.AnalysisRangeStartFrame.c_str()) * 30000 - 28000;
        const int e = std::atoi(row.AnalysisRangeEndFrame.c_str()) * 30000 + 2000;
        if (range.end >= e)
            range.end = e;
        return range;
    }
    // The division drops back to the start of the marker's epoch: 95000 gives 92000. Lights on at
    // 95000 gives 122000, as the epoch holding that marker stays in.
    if (lightsOffMs)
        range.start = (*lightsOffMs / 30000) * 30000 + 2000;
    if (lightsOnMs) {
        const int e = (*lightsOnMs / 30000) * 30000 + 32000;
        if (range.end >= e)
            range.end = e;
    }
    return range;
}

AnalysedRange ReadAnalysedRange(Buffer::CKXBuffer& recording, CStudyDatabase& db) {
    int count = 0;
    const int* times = recording.GetDeviceTime(0, count);
    const AnalysedRange defaultRange = DefaultRange(times, count);
    std::vector<AnalysisRangeRow> rows;
    db.SelectAnalysisRange(rows);
    AnalysedRange range = rows.size() != 1 || std::atoi(rows.front().AnalysisRangeMarker.c_str()) == 1
                              ? RangeFromSettings(defaultRange, rows, std::nullopt, std::nullopt)
                              : RangeFromSettings(defaultRange, rows, FirstMarkerTime(db, kLightsOff),
                                                  FirstMarkerTime(db, kLightsOn));
    // A range that starts where the time index has a hole starts at the
    // first stored second after it, where the samples fed begin.
    if (const int first = FirstSampleAt(recording, range.start); first > range.start && first < range.end)
        range.start = first;
    return range;
}

int FirstSampleAt(Buffer::CKXBuffer& recording, int ms) {
    int count = 0;
    const int* times = recording.GetDeviceTime(ms, count);
    return times != nullptr && count > 0 ? times[0] : ms;
}

bool StagesScored(CStudyDatabase& db, const AnalysedRange& range) {
    // Range 2000 to 302000 gives 0 and 10, so frames 1 to 10 must bring ten rows. A partial last
    // epoch is dropped by the division and needs no stage.
    const int first = (range.start - 2000) / 30000;
    const int last = (range.end - 2000) / 30000;
    std::vector<SleepStageLogRow> rows;
    if (db.SelectSleepStageLog(StudyDb::Analysis,
                               "SELECT * FROM SleepStageLogTable WHERE SleepLog_FrameIndex BETWEEN ? AND ? "
                               "ORDER BY SleepLog_FrameIndex ASC",
                               {first + 1, last}, rows) != 1)
        return false;
    return static_cast<int>(rows.size()) == last - first;
}

} // namespace QEL::VY7::Analysis::Auto
