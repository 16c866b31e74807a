// The event and signal figures of CReportStatistics: respiratory events by
// subtype and by body position, desaturations, SpO2 by stage group, cardiac
// events, leg movements, snoring and the CPAP pressure distribution.

#include "reportkit/CReportStatistics.h"

#include "buffer/CKXBuffer.h"
#include "buffer/CLostTime.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/internal/CViewScope.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <cstdio>

namespace QEL::VY7::Report {

using internal::CViewScope;
using Kompex::SQLiteException;
using Kompex::SQLiteStatement;

namespace {

// The same channel number that the SpO2 chart passes to GetData, so the table and the curve
// describe the same signal.
constexpr std::uint32_t kSpO2Channel = 21;
constexpr std::uint32_t kPressureChannel = 16;

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // Text longer than 95 characters is cut, not overrun, since snprintf ends it within the
    // buffer. A formatting error gives an empty string.
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof(buffer), format, args...);
    return n < 0 ? std::string() : std::string(buffer);
}

// Writes a number into the SQL text of a view. SQLite does not allow bound parameters in a view
// definition, so the time limits have to be spelled out there, while plain queries bind theirs.
std::string Num(std::int64_t value) {
    return std::to_string(value);
}

std::string Count(std::int64_t value) {
    return Format("%d", static_cast<int>(value));
}

// Together with IsNrem this fixes the stage groups used by the statistics: 1 and 2 are wake, 4 is
// REM and 5 to 8 are NREM. Stage 3 belongs to no group, so it can count in a total without showing
// up in a group.
bool IsWakeGroup(int stage) {
    return stage == 1 || stage == 2;
}
bool IsNrem(int stage) {
    return stage >= 5 && stage <= 8;
}

} // namespace

// Running totals for one or more event subtypes, with durations in milliseconds. The three stage
// counters can add up to less than count, because an event in an ungrouped stage raises only
// count.
struct CReportStatistics::RespiratoryRaw {
    std::int64_t count = 0;
    std::int64_t longest = 0;
    std::int64_t total = 0;
    std::int64_t rem = 0;
    std::int64_t nrem = 0;
    std::int64_t wake = 0;

    RespiratoryRaw& operator+=(const RespiratoryRaw& other) {
        count += other.count;
        total += other.total;
        // The longest event of a merged row is the larger of the two, not their sum: 12000 and
        // 30000 ms give 30000.
        longest = std::max(longest, other.longest);
        rem += other.rem;
        nrem += other.nrem;
        wake += other.wake;
        return *this;
    }
};

// Reads a channel from from up to but not including to, in blocks, and hands the samples to visit.
// One block can lead to several visits or none, so a visitor has to gather its results across
// calls and must not take a call for a fixed stretch of time.
template <typename Visit>
void CReportStatistics::ScanChannel(QEL::VY7::Buffer::CKXBuffer& recording, std::uint32_t channel,
                                    std::uint32_t from, std::uint32_t to, Visit visit) {
    const std::int64_t chunk = static_cast<std::int64_t>(std::max(1, recording.GetReadBufTime())) * 1000;
    const std::int64_t end = std::min<std::int64_t>(to, 0x7FFFFFFF);
    const QEL::VY7::Buffer::CLostTime& lost = LostTime();
    for (std::int64_t p = from; p < end; p += chunk) {
        const std::int64_t chunkEnd = std::min(p + chunk, end);
        int count = 0;
        const std::uint16_t* samples =
            recording.GetData(channel, static_cast<int>(p), static_cast<int>(chunkEnd), count);
        int stored = 0;
        const int* times = recording.GetDeviceTime(static_cast<int>(p), stored);
        // Sample i is matched with time i, so only the part covered by both arrays is used. An
        // empty block is passed over and the scan goes on with the next one.
        const int k = std::min(count, stored);
        if (samples == nullptr || k <= 0)
            continue;
        // With no lost time recorded, or no times to test against, the block goes to visit whole.
        if (lost.IsEmpty() || times == nullptr) {
            visit(samples, k);
            continue;
        }
        // A lost second holds the value held before it, no measurement.
        for (int i = 0; i < k;) {
            // Cuts the block into stretches between lost seconds. With ten samples of which 3 and
            // 4 are lost, visit gets samples 0 to 2 and then 5 to 9. Each pass consumes at least
            // one sample, kept or lost, so the loop ends.
            int j = i;
            while (j < k && !lost.Contains(times[j]))
                ++j;
            if (j > i)
                visit(samples + i, j - i);
            while (j < k && lost.Contains(times[j]))
                ++j;
            i = j;
        }
    }
}

// -------------------------------------------------------------- respiratory

CReportStatistics::RespiratoryRaw CReportStatistics::CountRespiratoryEvents(int subtype) {
    RespiratoryRaw raw;
    // RES_EVENT_VIEW must already exist with a sleep stage column, as GetRespiratoryStatistics
    // creates it. The view of the same name in GetRespiratoryByPosition has no such column and
    // would make this query fail.
    SQLiteStatement& st = Statement();
    st.Prepare(
        "SELECT SleepLog_SleepStage, Duration FROM RES_EVENT_VIEW WHERE EventsLog_EventSubtypeNum = ?");
    st.BindInt(1, subtype);
    while (st.FetchRow()) {
        const int stage = st.GetColumnInt(0);
        const std::int64_t duration = st.GetColumnInt64(1);
        ++raw.count;
        raw.total += duration;
        raw.longest = std::max(raw.longest, duration);
        if (IsWakeGroup(stage))
            ++raw.wake;
        else if (stage == 4)
            ++raw.rem;
        else if (IsNrem(stage))
            ++raw.nrem;
    }
    st.FinalizeQuery();
    return raw;
}

void CReportStatistics::GetRespiratoryStatistics(std::vector<ReportEventRow10>& out) {
    // Rows 0 to 3, 5, 7, 9 and 11 to 13 hold single subtypes. Rows 4, 6, 8, 10 and 14 are sums
    // filled in after the queries. The row number is the position in the output, so the order is
    // part of the result.
    RespiratoryRaw rows[15];
    try {
        SQLiteStatement& st = Statement();
        // The join on the frame index gives each event its sleep stage, and an event whose frame
        // has no stage row drops out. The start is included and the end is not. The scope object
        // has to stay alive while the counts below run, as they query the view by name.
        CViewScope view(
            st, "RES_EVENT_VIEW",
            "SELECT SleepStageLogTable.SleepLog_SleepStage,EventsLogTable.EventsLog_EventSubtypeNum,"
            "EventsLogTable.Duration,EventsLogTable.EventsLog_EventTypeNum FROM "
            "SleepStageLogTable,EventsLogTable WHERE EventsLog_EventTypeNum = 5 AND "
            "SleepStageLogTable.SleepLog_FrameIndex = EventsLogTable.EventsLog_FrameIndex AND "
            "EventsLogTable.StartTime>=" +
                Num(m_nStartTime) + " AND EventsLogTable.StartTime<" + Num(m_nEndTime));
        rows[0] = CountRespiratoryEvents(1);
        rows[1] = CountRespiratoryEvents(2);
        rows[2] = CountRespiratoryEvents(3);
        rows[3] = CountRespiratoryEvents(8);
        rows[5] = CountRespiratoryEvents(4);
        rows[7] = CountRespiratoryEvents(9);
        rows[9] = CountRespiratoryEvents(10);
        rows[11] = CountRespiratoryEvents(5);
        rows[12] = CountRespiratoryEvents(6);
        rows[13] = CountRespiratoryEvents(7);
    } catch (const SQLiteException& e) {
        Fail("respiratory events", e.GetErrorDescription());
    }
    // Each sum builds on the one before: row 4 joins the four apnea subtypes, row 6 adds subtype
    // 4, row 8 subtype 9, row 10 subtype 10, and row 14 the last three. With 6 apneas and 4
    // hypopneas, row 4 counts 6 and row 6 counts 10.
    for (int i = 0; i <= 3; ++i)
        rows[4] += rows[i];
    rows[6] = rows[4];
    rows[6] += rows[5];
    rows[8] = rows[6];
    rows[8] += rows[7];
    rows[10] = rows[8];
    rows[10] += rows[9];
    rows[14] = rows[10];
    for (int i = 11; i <= 13; ++i)
        rows[14] += rows[i];

    out.clear();
    for (const RespiratoryRaw& raw : rows) {
        ReportEventRow10 row = {"0", "0.0", "0.0", "0.0", "0", "0", "0.0", "0.0", "0", "0.0"};
        // Rows without a duration above zero, and all rows when there is no sleep time, keep the
        // zero texts.
        if (raw.longest > 0 && m_sleepTime != 0) {
            row[0] = Count(raw.count);
            // This index is taken over the whole window, while the later ones divide by REM, NREM
            // or sleep time. The indexes of a row therefore do not add up to one another.
            row[1] = IndexText(raw.count, HoursOf(m_windowLength), "%.1f", "0.0");
            // Integer division cuts the mean to tenths of a second instead of rounding it: 45670
            // ms over 3 events gives 456 / 3 = 152, printed as 15.2.
            const std::int64_t mean = raw.count > 0 ? raw.total / 100 / raw.count : 0;
            row[2] =
                Format("%lld.%lld", static_cast<long long>(mean / 10), static_cast<long long>(mean % 10));
            row[3] = TenthsText(raw.longest);
            row[4] = Count(raw.rem);
            row[5] = Count(raw.nrem);
            row[6] = IndexText(raw.rem, HoursOf(m_remTime), "%.1f", "0.0");
            row[7] = IndexText(raw.nrem, HoursOf(m_nremTime), "%.1f", "0.0");
            row[8] = Count(raw.rem + raw.nrem);
            row[9] = IndexText(raw.rem + raw.nrem, HoursOf(m_sleepTime), "%.1f", "0.0");
        }
        out.push_back(row);
    }
}

std::int64_t CReportStatistics::CountRespiratoryInRange(int subtype, std::uint32_t from, std::uint32_t to) {
    SQLiteStatement& st = Statement();
    // Needs the view made by GetRespiratoryByPosition, which selects StartTime; the one in
    // GetRespiratoryStatistics does not. The end is left out, so an event on the border of two
    // adjoining position runs is counted once, in the later run.
    st.Prepare("SELECT count(*) FROM RES_EVENT_VIEW WHERE EventsLog_EventSubtypeNum = ? AND StartTime>=? AND "
               "StartTime<?");
    st.BindInt(1, subtype);
    st.BindInt64(2, from);
    st.BindInt64(3, to);
    std::int64_t count = 0;
    if (st.FetchRow())
        count = st.GetColumnInt64(0);
    st.FinalizeQuery();
    return count;
}

void CReportStatistics::GetRespiratoryByPosition(std::vector<ReportPositionRow19>& out) {
    // Rows: supine, prone, left, right, unsure (every other value).
    static const int kSubtypes[7] = {1, 2, 3, 4, 8, 9, 10}; // OSA CSA MixSA HYP APN RERA CSBS
    struct PositionRaw {
        std::int64_t time = 0;
        std::int64_t counts[7] = {};
    } rows[5];
    const auto rowOf = [](std::int64_t value) {
        switch (value) {
            case 2:
                return 0;
            case 1:
                return 1;
            case 4:
                return 2;
            case 5:
                return 3;
            default:
                return 4;
        }
    };
    try {
        SQLiteStatement& st = Statement();
        // Unlike the view in GetRespiratoryStatistics, this one does not join the stage table, so
        // events in frames without a stage row count here. The totals of the two tables can differ
        // for that reason.
        CViewScope view(st, "RES_EVENT_VIEW",
                        "SELECT EventsLog_EventSubtypeNum,Duration,EventsLog_EventTypeNum,StartTime FROM "
                        "EventsLogTable WHERE EventsLog_EventTypeNum = 5 AND EventsLogTable.StartTime>=" +
                            Num(m_nStartTime) + " AND StartTime<" + Num(m_nEndTime));
        struct Run {
            std::int64_t value, start, end;
        };
        // The runs are collected and the query finalized before any counting.
        // CountRespiratoryInRange prepares its own query on the object from Statement(), which
        // would disturb a fetch loop still in progress.
        std::vector<Run> runs;
        st.Prepare("SELECT PositionValue,StartTime,EndTime FROM PositionFragmentTable");
        while (st.FetchRow()) {
            const auto start = static_cast<std::uint32_t>(st.GetColumnInt64(1));
            const auto end = static_cast<std::uint32_t>(st.GetColumnInt64(2));
            // Keeps runs that touch the window and clips them to it. For a window of 600000 to
            // 900000, a run of 500000 to 700000 becomes 600000 to 700000.
            if (start <= m_nEndTime && end >= m_nStartTime)
                runs.push_back(
                    {st.GetColumnInt64(0), std::max(start, m_nStartTime), std::min(end, m_nEndTime)});
        }
        st.FinalizeQuery();
        for (const Run& run : runs) {
            if (run.end < run.start)
                continue;
            PositionRaw& row = rows[rowOf(run.value)];
            // Lost time is taken off, so the hourly rates below refer to the time actually
            // recorded in that position.
            row.time += run.end - run.start - LostWithin(run.start, run.end);
            for (int i = 0; i < 7; ++i)
                row.counts[i] += CountRespiratoryInRange(kSubtypes[i], static_cast<std::uint32_t>(run.start),
                                                         static_cast<std::uint32_t>(run.end));
        }
    } catch (const SQLiteException& e) {
        Fail("respiratory events by position", e.GetErrorDescription());
    }
    out.clear();
    for (const PositionRaw& raw : rows) {
        ReportPositionRow19 row;
        row[0] = DurationText(static_cast<std::uint64_t>(raw.time / 1000));
        // Index 3 is left out because it is the hypopnea count; indexes 0, 1, 2 and 4 are the
        // apnea subtypes.
        const std::int64_t apneas = raw.counts[0] + raw.counts[1] + raw.counts[2] + raw.counts[4];
        std::int64_t all = 0;
        for (std::int64_t c : raw.counts)
            all += c;
        // OSA, CSA, MixSA, HYPOPNEA, APN, apneas, RERA, CSBS, all seven.
        const std::int64_t pairs[9] = {raw.counts[0], raw.counts[1], raw.counts[2],
                                       raw.counts[3], raw.counts[4], apneas,
                                       raw.counts[5], raw.counts[6], all};
        for (int i = 0; i < 9; ++i) {
            // Cell 0 holds the time, and pair i fills cells 1 + 2i and 2 + 2i with count and
            // hourly rate, so nine pairs end at cell 18. Time is in milliseconds: 6 events in
            // 7200000 ms give 3.0. A position with no time shows 0.0 instead of dividing by zero.
            row[static_cast<std::size_t>(1 + 2 * i)] = Count(pairs[i]);
            row[static_cast<std::size_t>(2 + 2 * i)] =
                raw.time > 0 ? Format("%.1f", static_cast<double>(pairs[i]) * 3600000.0 /
                                                  static_cast<double>(raw.time))
                             : std::string("0.0");
        }
        out.push_back(row);
    }
}

// ------------------------------------------------------------ desaturations

void CReportStatistics::GetDesaturationStatistics(std::vector<ReportTextPair>& out) {
    // Indexed directly by stage number 1 to 8, with slot 0 unused. The range check in the fetch
    // loop keeps an unexpected stage value from writing outside the array.
    std::int64_t byStage[9] = {};
    try {
        SQLiteStatement& st = Statement();
        CViewScope view(
            st, "SPO2_EVENT",
            "SELECT SleepStageLogTable.*,EventsLogTable.EventsLog_EventTypeNum FROM "
            "SleepStageLogTable,EventsLogTable WHERE SleepStageLogTable.SleepLog_FrameIndex = "
            "EventsLogTable.EventsLog_FrameIndex AND EventsLogTable.EventsLog_EventTypeNum = 4 AND "
            "EventsLogTable.StartTime>=" +
                Num(LowerBound()) + " AND EventsLogTable.StartTime<" + Num(m_nEndTime));
        st.Prepare("SELECT SleepLog_SleepStage, count(*) FROM SPO2_EVENT GROUP BY SleepLog_SleepStage");
        while (st.FetchRow()) {
            const std::int64_t stage = st.GetColumnInt64(0);
            if (stage >= 1 && stage <= 8)
                byStage[stage] += st.GetColumnInt64(1);
        }
        st.FinalizeQuery();
    } catch (const SQLiteException& e) {
        Fail("desaturations", e.GetErrorDescription());
    }
    const std::int64_t w = byStage[2], rem = byStage[4], u = byStage[1];
    const std::int64_t nrem = byStage[8] + byStage[7] + byStage[6] + byStage[5];
    const std::int64_t total = nrem + u + rem;
    out.clear();
    out.push_back({Count(w), IndexText(w + u, WakeHours(), "%.1f", "0.0")});
    out.push_back({Count(nrem), IndexText(nrem, HoursOf(m_nremTime), "%.1f", "0.0")});
    out.push_back({Count(u + rem), IndexText(u + rem, HoursOf(m_remTime), "%.1f", "0.0")});
    out.push_back({Count(total), IndexText(total, HoursOf(m_sleepTime), "%.1f", "0.0")});
}

// --------------------------------------------------------------------- SpO2

void CReportStatistics::GetSpO2Statistics(std::vector<ReportEventRow10>& out) {
    struct Acc {
        int highest = 0;
        // Starts above the highest accepted value, 100, so the first valid sample replaces it. It
        // also makes an empty accumulator harmless to merge, as min and max then keep the other
        // side's values.
        int lowest = 129;
        std::int64_t sum = 0;
        std::int64_t bands[6] = {};
        std::int64_t count = 0;
        void Add(const Acc& o) {
            highest = std::max(highest, o.highest);
            lowest = std::min(lowest, o.lowest);
            sum += o.sum;
            count += o.count;
            for (int i = 0; i < 6; ++i)
                bands[i] += o.bands[i];
        }
    } acc[5];

    std::vector<StageFragment> runs;
    LoadStageFragments(runs);
    QEL::VY7::Buffer::CKXBuffer recording(3600, 1, 0);
    if (OpenRecording(recording) && recording.HasChannel(kSpO2Channel)) {
        for (const StageFragment& run : runs) {
            const int minimum = ShowMinSpo2Value();
            Acc result;
            ScanChannel(recording, kSpO2Channel, static_cast<std::uint32_t>(run.StartTime),
                        static_cast<std::uint32_t>(run.EndTime), [&](const std::uint16_t* samples, int k) {
                            for (int i = 0; i < k; ++i) {
                                const int v = samples[i];
                                // Readings at or below the minimum and above 100 are dropped
                                // before anything is counted, so they affect neither the mean nor
                                // the band percentages.
                                if (v <= minimum || v > 100)
                                    continue;
                                // Bands are ten points wide from 90 down to 50, with the last
                                // taking everything lower: 93 falls in band 0, 85 in band 1 and 49
                                // in band 5.
                                const int band = v >= 90   ? 0
                                                 : v >= 80 ? 1
                                                 : v >= 70 ? 2
                                                 : v >= 60 ? 3
                                                 : v >= 50 ? 4
                                                           : 5;
                                ++result.bands[band];
                                result.highest = std::max(result.highest, v);
                                result.lowest = std::min(result.lowest, v);
                                result.sum += v;
                                ++result.count;
                            }
                        });
            // Rows are wake, NREM, REM, all sleep and everything. A run in a stage outside the
            // groups is scanned but added to no row, so it is missing from the last row too.
            if (IsWakeGroup(run.Stage))
                acc[0].Add(result);
            else if (run.Stage == 4)
                acc[2].Add(result);
            else if (IsNrem(run.Stage))
                acc[1].Add(result);
        }
        recording.Close();
    }
    // Row 3 has to be complete before it is merged into row 4. Merging sums and counts rather than
    // averages weights the combined mean by samples.
    acc[3].Add(acc[1]);
    acc[3].Add(acc[2]);
    acc[4].Add(acc[3]);
    acc[4].Add(acc[0]);

    out.clear();
    for (const Acc& a : acc) {
        // A row without valid samples keeps the dashes and a count of 0. That is also the result
        // when the recording cannot be opened or lacks the channel.
        ReportEventRow10 row = {"-", "-", "-", "-", "-", "-", "-", "-", "-", "0"};
        if (a.count != 0) {
            row[0] = Format("%d", a.highest);
            row[1] = Format("%.2f", static_cast<double>(a.sum) / static_cast<double>(a.count));
            if (a.lowest <= 100)
                row[2] = Format("%d", a.lowest);
            for (int i = 0; i < 6; ++i)
                row[static_cast<std::size_t>(3 + i)] =
                    PercentText(static_cast<double>(a.bands[i]) * 100.0 / static_cast<double>(a.count));
            row[9] = Count(a.count);
        }
        out.push_back(row);
    }
}

// ---------------------------------------------------------------------- ECG

void CReportStatistics::GetEcgStatistics(std::vector<ReportEcgRow4>& out) {
    // The order of this list is the order of the output rows; a subtype without events still gets
    // its row.
    static const int kSubtypes[5] = {1, 2, 7, 6, 5};
    out.clear();
    try {
        SQLiteStatement& st = Statement();
        CViewScope view(
            st, "ECG_EVENT_VIEW",
            "SELECT SleepStageLogTable.SleepLog_SleepStage,EventsLogTable.EventsLog_EventSubtypeNum,"
            "EventsLogTable.Duration,EventsLogTable.EventsLog_EventTypeNum FROM "
            "SleepStageLogTable,EventsLogTable WHERE EventsLog_EventTypeNum = 7 AND "
            "SleepStageLogTable.SleepLog_FrameIndex = EventsLogTable.EventsLog_FrameIndex AND "
            "EventsLogTable.StartTime>=" +
                Num(m_nStartTime) + " AND EventsLogTable.StartTime<" + Num(m_nEndTime));
        for (int subtype : kSubtypes) {
            // The large starting value for shortest lets the first event replace it. The count
            // check at the output keeps it from being printed when there are no events.
            std::int64_t count = 0, shortest = 36000000, longest = 0, total = 0;
            st.Prepare("SELECT Duration FROM ECG_EVENT_VIEW WHERE EventsLog_EventSubtypeNum = ?");
            st.BindInt(1, subtype);
            while (st.FetchRow()) {
                // Cuts each duration to tenths of a second before it is added up, so the total
                // agrees with the parts as shown: 1234 and 1277 ms count as 1200 each and give
                // 2400, not 2511.
                const std::int64_t duration = st.GetColumnInt64(0) / 100 * 100;
                ++count;
                shortest = std::min(shortest, duration);
                longest = std::max(longest, duration);
                total += duration;
            }
            st.FinalizeQuery();
            out.push_back({Count(count), count > 0 ? TenthsText(shortest) : std::string("0.0"),
                           TenthsText(longest), TenthsText(total)});
        }
    } catch (const SQLiteException& e) {
        // Drops the rows already made, so a failure halfway does not leave a partial table behind.
        out.clear();
        Fail("cardiac events", e.GetErrorDescription());
    }
}

// ------------------------------------------------------------ leg movements

void CReportStatistics::GetLegMovementStatistics(std::vector<ReportLegRow8>& out) {
    // The first three rows are subtypes 1 to 3 and the fourth is their sum, built up as each
    // subtype's query finishes.
    struct Raw {
        std::int64_t nrem = 0, rem = 0, wake = 0;
    } rows[4];
    try {
        SQLiteStatement& st = Statement();
        CViewScope view(
            st, "PLM_EVENT_VIEW",
            "SELECT SleepStageLogTable.*,EventsLogTable.EventsLog_EventTypeNum,"
            "EventsLogTable.EventsLog_EventSubtypeNum FROM SleepStageLogTable,EventsLogTable WHERE "
            "SleepStageLogTable.SleepLog_FrameIndex = EventsLogTable.EventsLog_FrameIndex AND "
            "EventsLogTable.EventsLog_EventTypeNum = 8 AND EventsLogTable.StartTime>=" +
                Num(LowerBound()) + " AND EventsLogTable.StartTime<" + Num(m_nEndTime));
        for (int subtype = 1; subtype <= 3; ++subtype) {
            st.Prepare("SELECT SleepLog_SleepStage FROM PLM_EVENT_VIEW WHERE EventsLog_EventSubtypeNum = ?");
            st.BindInt(1, subtype);
            Raw& raw = rows[subtype - 1];
            while (st.FetchRow()) {
                const int stage = st.GetColumnInt(0);
                if (IsWakeGroup(stage))
                    ++raw.wake;
                else if (stage == 4)
                    ++raw.rem;
                else if (IsNrem(stage))
                    ++raw.nrem;
            }
            st.FinalizeQuery();
            rows[3].nrem += raw.nrem;
            rows[3].rem += raw.rem;
            rows[3].wake += raw.wake;
        }
    } catch (const SQLiteException& e) {
        Fail("leg movements", e.GetErrorDescription());
    }
    out.clear();
    for (const Raw& raw : rows) {
        // Sleep counts are the NREM and REM counts together; wake movements stay in their own
        // columns. Each index divides by the time of its own group, so the NREM and REM indexes do
        // not add up to the sleep index.
        const std::int64_t sleep = raw.nrem + raw.rem;
        out.push_back({Count(raw.nrem), IndexText(raw.nrem, HoursOf(m_nremTime), "%.2f", "0.00"),
                       Count(raw.rem), IndexText(raw.rem, HoursOf(m_remTime), "%.2f", "0.00"), Count(sleep),
                       IndexText(sleep, HoursOf(m_sleepTime), "%.2f", "0.00"), Count(raw.wake),
                       IndexText(raw.wake, WakeHours(), "%.2f", "0.00")});
    }
}

// -------------------------------------------------------------------- snore

void CReportStatistics::GetSnoreCount(std::int64_t& windowSeconds, std::int64_t& count) {
    // The limits are widened to signed 64 bits before the subtraction, so it cannot wrap as
    // unsigned values would. Lost time is removed and the rest cut to whole seconds: 7200500 ms
    // with 10000 lost gives 7190.
    windowSeconds = (static_cast<std::int64_t>(m_nEndTime) - static_cast<std::int64_t>(m_nStartTime) -
                     LostWithin(m_nStartTime, m_nEndTime)) /
                    1000;
    count = 0;
    try {
        SQLiteStatement& st = Statement();
        st.Prepare(
            "select count(*) from EventsLogTable where EventsLog_EventTypeNum = 6 AND StartTime>=? AND "
            "StartTime<?");
        st.BindInt64(1, m_nStartTime);
        st.BindInt64(2, m_nEndTime);
        if (st.FetchRow())
            count = st.GetColumnInt64(0);
        st.FinalizeQuery();
    } catch (const SQLiteException&) {
        // A database error is reported as a count of zero here, where the other figures call Fail.
        // The caller cannot tell it from a night without snoring; windowSeconds has been set by
        // then and stays valid.
        count = 0;
    } catch (const CReportStatisticsError&) {
        count = 0;
    }
}

// ----------------------------------------------------------------- pressure

void CReportStatistics::GetPressureDistribution(std::vector<ReportPressureRow4>& out) {
    out.clear();
    QEL::VY7::Buffer::CKXBuffer recording(3600, 1, 0);
    if (!OpenRecording(recording) || !recording.HasChannel(kPressureChannel))
        return;
    std::vector<std::pair<int, std::int64_t>> entries;
    std::int64_t total = 0;
    ScanChannel(recording, kPressureChannel, m_nStartTime, m_nEndTime,
                [&](const std::uint16_t* samples, int k) {
                    for (int i = 0; i < k; ++i) {
                        ++total;
                        // Dropping the lowest bit puts two neighbouring raw values in one entry:
                        // 20 and 21 both count as 10.
                        const int value = samples[i] >> 1;
                        auto it = std::find_if(entries.begin(), entries.end(),
                                               [&](const auto& e) { return e.first == value; });
                        if (it == entries.end())
                            entries.emplace_back(value, 1);
                        else
                            ++it->second;
                    }
                });
    recording.Close();
    // The rows need rising pressure values because the percentage below is cumulative. Values are
    // unique by now, as equal ones were merged during the scan.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::int64_t cumulative = 0;
    for (const auto& [value, count] : entries) {
        // With 30 samples at 10 and 70 at 11, the rows read 30 percent for "<=10" and 100 percent
        // for "<=11". An empty scan leaves no entries, so the division by total is never reached
        // with zero.
        cumulative += count;
        // The sample count is passed on as a number of seconds, which holds for a channel that
        // stores one sample per second.
        out.push_back({Format("%d", value), DurationText(static_cast<std::uint64_t>(count)),
                       "<=" + Format("%d", value),
                       PercentText(static_cast<double>(cumulative) * 100.0 / static_cast<double>(total))});
    }
}

} // namespace QEL::VY7::Report
