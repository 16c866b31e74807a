// The titration table of CReportStatistics: one entry per distinct ventilator
// setting (mode and pressures) that was in force during the window.

#include "reportkit/CReportStatistics.h"

#include "buffer/CKXBuffer.h"
#include "buffer/CLostTime.h"
#include "foundation/utility/COleDate.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/internal/CViewScope.h"
#include "studystore/CVtltSysSetupDao.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"
#include "suitecommon/CVtltStatistic.h"

#include <algorithm>
#include <cstdio>

namespace QEL::VY7::Report {

namespace fs = std::filesystem;
using internal::CViewScope;
using Kompex::SQLiteException;
using Kompex::SQLiteStatement;
using QEL::Util::COleDate;

namespace {

// Text over 95 characters is cut, since snprintf bounds the write and still ends the buffer with a
// zero; a formatting error gives an empty text.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof(buffer), format, args...);
    return n < 0 ? std::string() : std::string(buffer);
}

// A change time that names no date counts as day 0, as CVtltStatistic takes it.
double OleDateOf(const Entity::StudyDateTime& date) {
    const COleDate::Fields fields{date.Year, date.Month, date.Day, date.Hour, date.Minute, date.Second, 0, 0};
    double oleDate = 0.0;
    COleDate::FromFields(fields, oleDate);
    return oleDate;
}

// Casting a negative time straight to unsigned would wrap: -5000 ms would become 4294962296 and
// look later than the window. Here it becomes 0, and anything above 32 bits becomes the largest
// value.
std::uint32_t ClampMs(std::int64_t ms) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, 0xFFFFFFFFLL));
}

} // namespace

// The figures of one step, later the sum over the steps that share mode and both pressures. Times
// are in ms, pressures in half units. GetTitrationStepStatistics fills the measured fields and
// leaves the three setting fields at 0; GetTitrationStatistics sets those, since they are the key
// it merges by.
struct CReportStatistics::TitrationEntry {
    std::uint32_t mode = 0;
    std::uint32_t firstPressure = 0;
    std::uint32_t secondPressure = 0;
    std::uint64_t supine = 0;
    std::uint64_t otherPosition = 0;
    std::uint64_t apneas = 0;
    std::uint64_t hypopneas = 0;
    std::uint64_t airLimited = 0;
    std::uint64_t duration = 0;
    std::uint64_t arousals = 0;
    std::uint32_t spo2Lowest = 0;
    std::uint32_t spo2Mean = 0;
};

// Reads the ARO_EVENT view, so it works only while that view exists; GetTitrationStatistics makes
// it before the first step. The range is half-open: an arousal starting exactly at a setting
// change counts for the new step alone.
std::int64_t CReportStatistics::CountArousalsInRange(std::uint32_t from, std::uint32_t to) {
    SQLiteStatement& st = Statement();
    st.Prepare("SELECT count(*) FROM ARO_EVENT WHERE StartTime>=? AND StartTime<?");
    st.BindInt64(1, from);
    st.BindInt64(2, to);
    std::int64_t count = 0;
    if (st.FetchRow())
        count = st.GetColumnInt64(0);
    st.FinalizeQuery();
    return count;
}

// Measures one step given as OLE dates. Events and positions are looked up in ms from the
// recording start, SpO2 by date; a null recording leaves both SpO2 values at 0 and the other
// figures intact.
CReportStatistics::TitrationEntry
CReportStatistics::GetTitrationStepStatistics(double startOle, double endOle, double recordingStart,
                                              const fs::path& vtltDbPath,
                                              QEL::VY7::Buffer::CKXBuffer* recording) {
    TitrationEntry entry;
    // A step from 23:30:00 in a recording begun at 22:00:00 gives 5400 s, so h is 5400000.
    // SecondsBetween rounds, so a step's bounds fall on full seconds.
    const std::uint32_t h = ClampMs(SecondsBetween(recordingStart, startOle) * 1000);
    const std::uint32_t u = ClampMs(SecondsBetween(recordingStart, endOle) * 1000);
    // Four subtypes add up to the apneas, while 7 and 4 have fields of their own; other subtypes
    // enter no field and so not the index either.
    entry.apneas =
        static_cast<std::uint64_t>(CountRespiratoryInRange(8, h, u) + CountRespiratoryInRange(3, h, u) +
                                   CountRespiratoryInRange(2, h, u) + CountRespiratoryInRange(1, h, u));
    entry.airLimited = static_cast<std::uint64_t>(CountRespiratoryInRange(7, h, u));
    entry.hypopneas = static_cast<std::uint64_t>(CountRespiratoryInRange(4, h, u));
    entry.arousals = static_cast<std::uint64_t>(CountArousalsInRange(h, u));
    // The step's time and its positions' without the lost time in them.
    entry.duration = h < u ? u - h - static_cast<std::uint64_t>(LostWithin(h, u)) : 0;

    SQLiteStatement& st = Statement();
    st.Prepare("SELECT PositionValue,StartTime,EndTime FROM PositionFragmentTable");
    while (st.FetchRow()) {
        const std::int64_t value = st.GetColumnInt64(0);
        // Cuts the position run to the step. A run from 1800000 to 3600000 in a step from 2700000
        // to 7200000 adds 900000 ms less the lost time; a run outside the step ends up with to <=
        // from and adds 0 rather than a wrapped unsigned value.
        const std::int64_t from = std::max<std::int64_t>(st.GetColumnInt64(1), h);
        const std::int64_t to = std::min<std::int64_t>(st.GetColumnInt64(2), u);
        const std::uint64_t overlap =
            to > from ? static_cast<std::uint64_t>(to - from - LostWithin(from, to)) : 0;
        // Time covered by no position run goes to neither field, so the two can add up to less
        // than the duration.
        if (value == 2)
            entry.supine += overlap;
        else
            entry.otherPosition += overlap;
    }
    st.FinalizeQuery();

    if (recording != nullptr) {
        QEL::VY7::Common::CVtltStatistic statistic(recording, vtltDbPath, startOle, endOle);
        entry.spo2Mean = static_cast<std::uint32_t>(std::max(0, statistic.GetSpO2Avg()));
        entry.spo2Lowest = static_cast<std::uint32_t>(std::max(0, statistic.GetSpO2Min()));
    }
    return entry;
}

// A step runs from its snapshot's change time to the next one's, the last to the window end, so
// the loop relies on snapshots in ascending time. Steps are cut to the window, measured one by
// one, merged by setting, then sorted and printed.
void CReportStatistics::GetTitrationStatistics(std::vector<ReportTitrationRow11>& out,
                                               const fs::path& vtltDbPath) {
    out.clear();
    double recordingStart = 0.0;
    if (m_info == nullptr || !ParseStudyDateTime(m_info->GetSDStartTime(), recordingStart))
        return;
    // Whole seconds, rounded down: a start of 2999 ms counts from 2 s.
    const double windowStart =
        COleDate::AddMs(recordingStart, static_cast<std::int64_t>(m_nStartTime / 1000) * 1000);
    const double windowEnd =
        COleDate::AddMs(recordingStart, static_cast<std::int64_t>(m_nEndTime / 1000) * 1000);

    std::vector<Entity::VtltSysSetup> snapshots;
    std::error_code error;
    // Opening a missing file would create it.
    if (fs::is_regular_file(vtltDbPath, error)) {
        QEL::VY7::DAL::CVtltSysSetupDao dao(vtltDbPath);
        dao.GetSysSetupByStatus(1, -1, {}, {}, snapshots);
    }
    if (snapshots.empty())
        return;

    QEL::VY7::Buffer::CKXBuffer recording(3600, 1, 0);
    QEL::VY7::Buffer::CKXBuffer* opened = OpenRecording(recording) ? &recording : nullptr;

    std::vector<TitrationEntry> entries;
    // The views are locals of the try block, so they are gone before the handler calls Fail, and
    // out is still empty at that point.
    try {
        SQLiteStatement& st = Statement();
        CViewScope respiratory(
            st, "RES_EVENT_VIEW",
            "SELECT EventsLog_EventSubtypeNum,Duration,EventsLog_EventTypeNum,StartTime FROM "
            "EventsLogTable WHERE EventsLog_EventTypeNum = 5");
        // An arousal needs a stage row with the same frame index to be counted. BETWEEN also takes
        // one at m_nEndTime itself, but the half-open range in CountArousalsInRange leaves it out
        // of the last step.
        CViewScope arousals(
            st, "ARO_EVENT",
            "SELECT SleepStageLogTable.*,EventsLogTable.EventsLog_EventTypeNum,"
            "EventsLogTable.StartTime FROM SleepStageLogTable,EventsLogTable WHERE "
            "SleepStageLogTable.SleepLog_FrameIndex = EventsLogTable.EventsLog_FrameIndex AND "
            "EventsLogTable.EventsLog_EventTypeNum = 3 AND (EventsLogTable.StartTime BETWEEN " +
                std::to_string(LowerBound()) + " AND " + std::to_string(m_nEndTime) + ")");
        for (std::size_t i = 0; i < snapshots.size(); ++i) {
            const Entity::VtltSysSetup& snapshot = snapshots[i];
            const double changeTime = OleDateOf(snapshot.ChangeTime);
            const std::int64_t sinceStart = SecondsBetween(recordingStart, changeTime) * 1000;
            const std::uint32_t s = ClampMs(sinceStart);
            // A step in force at the window start counts from there, also when it
            // was set before the recording began (its clamped time would be 0).
            const bool beforeWindow = sinceStart < static_cast<std::int64_t>(m_nStartTime);
            double stepStart = 0.0;
            double stepEnd = 0.0;
            if (i + 1 < snapshots.size()) {
                const double nextTime = OleDateOf(snapshots[i + 1].ChangeTime);
                const std::int64_t toNext = SecondsBetween(recordingStart, nextTime);
                if (toNext < 0)
                    continue;
                const std::uint32_t e = ClampMs(toNext * 1000);
                // Skips a step that ended by the window start or began at or after the window end;
                // both comparisons use clamped ms.
                if (!(m_nStartTime < e && s < m_nEndTime))
                    continue;
                stepStart = beforeWindow ? windowStart : changeTime;
                stepEnd = e <= m_nEndTime ? nextTime : windowEnd;
            } else {
                if (!(s < m_nEndTime))
                    continue;
                stepStart = beforeWindow ? windowStart : changeTime;
                stepEnd = windowEnd;
            }
            TitrationEntry step =
                GetTitrationStepStatistics(stepStart, stepEnd, recordingStart, vtltDbPath, opened);
            // A step without time (two snapshots in the same second) has no SpO2 of its own
            // and would only pull the lowest value to 0 or divide by zero below.
            if (step.duration == 0)
                continue;
            step.mode = snapshot.Auto_Mode;
            step.firstPressure = snapshot.Press_Treat;
            // Press_Diff is relative to Press_Treat: 11 with 4 gives 15, printed as "5.5/7.5" in
            // modes 4 to 7.
            step.secondPressure = static_cast<std::uint32_t>(snapshot.Press_Treat) + snapshot.Press_Diff;
            auto same = std::find_if(entries.begin(), entries.end(), [&](const TitrationEntry& e) {
                return e.mode == step.mode && e.firstPressure == step.firstPressure &&
                       e.secondPressure == step.secondPressure;
            });
            if (same == entries.end()) {
                entries.push_back(step);
                continue;
            }
            TitrationEntry& entry = *same;
            // Mean weighted by time, computed before entry.duration grows below. 95 over 3600000
            // ms and 91 over 1200000 ms give 94; the division drops any fraction. Both durations
            // are above 0 here, as steps without time were skipped.
            const std::uint64_t weighted = static_cast<std::uint64_t>(entry.spo2Mean) * entry.duration +
                                           static_cast<std::uint64_t>(step.spo2Mean) * step.duration;
            entry.spo2Mean = static_cast<std::uint32_t>(weighted / (entry.duration + step.duration));
            entry.spo2Lowest = std::min(entry.spo2Lowest, step.spo2Lowest);
            entry.supine += step.supine;
            entry.otherPosition += step.otherPosition;
            entry.apneas += step.apneas;
            entry.hypopneas += step.hypopneas;
            entry.airLimited += step.airLimited;
            entry.duration += step.duration;
            entry.arousals += step.arousals;
        }
    } catch (const SQLiteException& e) {
        Fail("titration steps", e.GetErrorDescription());
    }

    // Longest use first; the stable sort keeps settings of equal duration in order of first use.
    std::stable_sort(entries.begin(), entries.end(), [](const TitrationEntry& a, const TitrationEntry& b) {
        return a.duration > b.duration;
    });
    for (const TitrationEntry& entry : entries) {
        if (entry.duration == 0)
            continue;
        std::string pressure = HalfUnitText(entry.firstPressure);
        if (entry.mode >= 4 && entry.mode <= 7)
            pressure += "/" + HalfUnitText(entry.secondPressure);
        // Events per hour of step time: 12 events in 5400000 ms give "8.0". Arousals have a column
        // of their own and do not enter the index.
        const std::uint64_t events = entry.apneas + entry.hypopneas + entry.airLimited;
        out.push_back(
            {VentilatorModeName(entry.mode), pressure, DurationText(entry.supine / 1000),
             DurationText(entry.otherPosition / 1000),
             Format("%llu", static_cast<unsigned long long>(entry.apneas)),
             Format("%llu", static_cast<unsigned long long>(entry.hypopneas)),
             Format("%llu", static_cast<unsigned long long>(entry.airLimited)),
             Format("%.1f", static_cast<double>(events) * 3600000.0 / static_cast<double>(entry.duration)),
             Format("%llu", static_cast<unsigned long long>(entry.arousals)), Format("%u", entry.spo2Lowest),
             Format("%u", entry.spo2Mean)});
    }
}

} // namespace QEL::VY7::Report
