// Stage runs, sleep summary, stage table, patient texts and arousals on small
// hand-made studies with known answers.

#include "reportkit/CReportStatistics.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/tests/ReportStudyFixture.h"
#include "reportkit/tests/StudyDir.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <gtest/gtest.h>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;

// Reads the runs back over a connection of its own, so it shows what is stored in the file and not
// what a report object holds in memory. Each entry is stage, start and end in ms; sorting by ID
// keeps the order in which they were inserted.
std::vector<std::array<std::int64_t, 3>> StoredRuns(const std::filesystem::path& db) {
    Kompex::SQLiteDatabase database(db);
    Kompex::SQLiteStatement st(&database);
    st.Prepare("select SleepStageSubType,StartTime,EndTime from SleepStageFragmentTable order by ID");
    std::vector<std::array<std::int64_t, 3>> runs;
    while (st.FetchRow())
        runs.push_back({st.GetColumnInt64(0), st.GetColumnInt64(1), st.GetColumnInt64(2)});
    st.FinalizeQuery();
    return runs;
}

// Counts the views stored in the database file, so that a test can tell whether a rebuild left one
// behind. SQLite lists temporary views elsewhere, so they are not counted.
std::int64_t ViewCount(const std::filesystem::path& db) {
    Kompex::SQLiteDatabase database(db);
    Kompex::SQLiteStatement st(&database);
    return static_cast<std::int64_t>(
        st.GetAggregateResult("select count(*) from sqlite_master where type='view'"));
}

class SleepSummaryTest : public StudyDir {};

TEST(ReportTextsTest, TextForms) {
    EXPECT_EQ(DurationText(0), "00:00:00");
    EXPECT_EQ(DurationText(3661), "01:01:01");
    // Hours are not folded into days, so windows longer than 24 hours keep their full length.
    EXPECT_EQ(DurationText(26 * 3600), "26:00:00");
    EXPECT_EQ(PercentText(50.0), "50.00%");
    // Takes thousandths and cuts instead of rounding: 1299 is 1.299 and prints as 1.2, where
    // rounding would give 1.3.
    EXPECT_EQ(TenthsText(1299), "1.2");
    EXPECT_EQ(TenthsText(0), "0.0");
    // A zero or negative time gives 0.0 instead of a division. Otherwise the count is scaled to an
    // hour: 3 in 1800 seconds is 6.0.
    EXPECT_EQ(SnoreIndexText(0, 5), "0.0");
    EXPECT_EQ(SnoreIndexText(-3, 5), "0.0");
    EXPECT_EQ(SnoreIndexText(1800, 3), "6.0");
    // Counts half units, 15 being 7.5; a whole result such as 16 / 2 prints without a decimal.
    EXPECT_EQ(HalfUnitText(15), "7.5");
    EXPECT_EQ(HalfUnitText(16), "8");
    EXPECT_EQ(VentilatorModeName(5), "S/T");
    // An unknown mode gives an empty text, not an error.
    EXPECT_EQ(VentilatorModeName(9), "");
    EXPECT_EQ(IndexText(3, 0.0f, "%.1f", "0.0"), "0.0");
    // Every field -1 in its printf width.
    EXPECT_EQ(ClockText(false, 0.0, 10), "-1--01--01 -01:-01:-01");
    double start = 0.0;
    ASSERT_TRUE(ParseStudyDateTime("2024-03-01 22:00:00", start));
    // The last argument is an offset in seconds: 22:00 plus 7200 seconds carries over into the
    // next day.
    EXPECT_EQ(ClockText(true, start, 7200), "2024-03-02 00:00:00");
    // The year must come first; a day-first text is refused and not reinterpreted.
    EXPECT_FALSE(ParseStudyDateTime("01/03/2024 22:00", start));
}

TEST_F(SleepSummaryTest, StageLogsGiveRunsAndSummaryTexts) {
    // Stages are one code per 30-second epoch, start and end are the window in ms. The runs are
    // compared in full, the summary texts only at the listed indexes.
    struct Case {
        const char* name;
        std::vector<int> stages;
        std::uint32_t start, end;
        int result;
        std::vector<std::array<std::int64_t, 3>> runs;
        std::vector<std::pair<int, std::string>> summary; // index, text
    };
    // Runs join equal neighbouring epochs and are clipped to the window: with a start of 65000 the
    // first N1 run begins there, so its sleep latency is zero. In the last case sleep starts at
    // 30000. After that there are five stage changes, two wakes of 30 s each and one REM run,
    // which begins at 150000, so REM latency is 120 s. Sleep is 240 - 30 - 60 = 150 s.
    const std::vector<Case> cases = {
        {"W W N1 N2",
         {2, 2, 6, 7},
         0,
         120000,
         1,
         {{2, 0, 60000}, {6, 60000, 90000}, {7, 90000, 120000}},
         {{0, "2024-03-01 22:00:00"},
          {1, "2024-03-01 22:02:00"},
          {3, "00:02:00"},
          {4, "00:01:00"},
          {5, "50.00%"},
          {6, "00:01:00"},
          {7, "2024-03-01 22:01:00"},
          {8, "1"},
          {9, "0"},
          {10, "00:00:00"},
          {11, "0"},
          {12, "-"}}},
        {"window starts inside epoch 3",
         {2, 2, 6, 7},
         65000,
         120000,
         1,
         {{6, 65000, 90000}, {7, 90000, 120000}},
         {{6, "00:00:00"}, {8, "1"}, {9, "0"}}},
        {"change at the window end does not split",
         {2, 2, 6, 7},
         0,
         90000,
         1,
         {{2, 0, 60000}, {6, 60000, 90000}},
         {{4, "00:00:30"}}},
        {"only BASE", {3, 3, 3}, 0, 90000, 0, {{3, 0, 90000}}, {}},
        {"nothing scored", {}, 0, 90000, 0, {{3, 0, 90000}}, {}},
        {"only W",
         {2, 2, 2, 2},
         0,
         120000,
         1,
         {{2, 0, 120000}},
         {{4, "00:00:00"}, {6, "-"}, {7, "-"}, {12, "-"}, {9, "0"}}},
        {"wake after sleep and REM",
         {2, 6, 7, 2, 7, 4, 4, 2},
         0,
         240000,
         1,
         {{2, 0, 30000},
          {6, 30000, 60000},
          {7, 60000, 90000},
          {2, 90000, 120000},
          {7, 120000, 150000},
          {4, 150000, 210000},
          {2, 210000, 240000}},
         {{4, "00:02:30"},
          {6, "00:00:30"},
          {8, "5"},
          {9, "2"},
          {10, "00:01:00"},
          {11, "1"},
          {12, "00:02:00"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudySpec spec;
        spec.stages = c.stages;
        // Each case gets its own folder, because the runs are stored in the study's database and
        // would otherwise carry over to the next case.
        const CReportInfo info = MakeStudy(Root() / std::to_string(n++), spec);
        CReportStatistics stats(&info);
        stats.m_nStartTime = c.start;
        stats.m_nEndTime = c.end;
        ReportStageTable stages;
        ReportSleepSummary summary;
        // The result is 0 when no epoch in the window is scored as sleep or wake. The stored table
        // is still filled, with one run of stage 3 over the whole window.
        EXPECT_EQ(stats.GetSleepSummary(stages, summary), c.result);
        const auto db = std::filesystem::path(info.GetGuidPath()) / "Auto" / "SingleAnalysis";
        EXPECT_EQ(StoredRuns(db), c.runs);
        for (const auto& [index, text] : c.summary)
            EXPECT_EQ(summary.text[static_cast<std::size_t>(index)], text) << "summary[" << index << "]";
    }
}

TEST_F(SleepSummaryTest, StageTableAndSecondReportRewriteTheRuns) {
    StudySpec spec;
    spec.stages = {2, 2, 6, 7};
    const CReportInfo info = MakeStudy(Root(), spec);
    const auto db = std::filesystem::path(info.GetGuidPath()) / "Auto" / "SingleAnalysis";
    // The second pass reports on the same database, which already holds the runs of the first.
    for (int run = 0; run < 2; ++run) {
        CReportStatistics stats(&info);
        stats.m_nStartTime = 0;
        stats.m_nEndTime = 120000;
        ReportStageTable stages;
        ReportSleepSummary summary;
        ASSERT_EQ(stats.GetSleepSummary(stages, summary), 1);
        // Seven durations, followed by the shares of the same seven slots. In a 120 s window W has
        // 60 s, or 50%, while N1 and N2 have 30 s each, or 25%.
        const std::array<std::string, 14> expected = {
            "00:01:00", "00:00:00", "00:00:00", "00:00:30", "00:00:30", "00:00:00", "00:00:00",
            "50.00%",   "0.00%",    "0.00%",    "25.00%",   "25.00%",   "0.00%",    "0.00%"};
        EXPECT_EQ(stages.text, expected);
        // Three and not six: the second report replaces the stored runs and does not append to
        // them.
        EXPECT_EQ(StoredRuns(db).size(), 3u);
        // Onset and sleep time are in ms: N1 starts at 60000, and N1 and N2 together last 60000.
        EXPECT_EQ(stats.GetSleepOnset(), 60000);
        EXPECT_EQ(stats.GetSleepTime(), 60000u);
    }
    // The row ids start again at 1: the report leaves the table as it found it.
    Kompex::SQLiteDatabase database(db);
    Kompex::SQLiteStatement st(&database);
    EXPECT_EQ(st.GetAggregateResult("select min(ID) from SleepStageFragmentTable"), 1.0f);
}

TEST_F(SleepSummaryTest, LongWindowDoesNotWrapAndBadStartShowsMinusOne) {
    StudySpec spec;
    spec.stages = {2, 6};
    CReportInfo info = MakeStudy(Root(), spec);
    {
        CReportStatistics stats(&info);
        stats.m_nStartTime = 0;
        // 26 hours are 93,600,000 ms, which fits the 32-bit window. Only the texts could wrap:
        // 22:00 on 1 March plus 26 hours is midnight on 3 March.
        stats.m_nEndTime = 26u * 3600u * 1000u;
        ReportStageTable stages;
        ReportSleepSummary summary;
        ASSERT_EQ(stats.GetSleepSummary(stages, summary), 1);
        EXPECT_EQ(summary.text[3], "26:00:00");
        EXPECT_EQ(summary.text[1], "2024-03-03 00:00:00");
        EXPECT_EQ(stages.text[3], "25:59:30"); // the N1 run lasts to the window end
    }
    // An unreadable start does not fail the summary, which still returns 1. Clock texts fall back
    // to the -1 form and the total time to zero, although the window is 60 seconds long.
    info.SetSDStartTime("not a date");
    CReportStatistics stats(&info);
    stats.m_nStartTime = 0;
    stats.m_nEndTime = 60000;
    ReportStageTable stages;
    ReportSleepSummary summary;
    ASSERT_EQ(stats.GetSleepSummary(stages, summary), 1);
    EXPECT_EQ(summary.text[0], "-1--01--01 -01:-01:-01");
    EXPECT_EQ(summary.text[3], "00:00:00");
    EXPECT_EQ(summary.text[7], "-1--01--01 -01:-01:-01");
    ReportPatientInfo patient;
    stats.GetPatientInfo(patient);
    // The patient block has its own text for an unreadable date, unlike the -1 clock text of the
    // summary.
    EXPECT_EQ(patient.text[12], "Invalid DateTime");
}

TEST_F(SleepSummaryTest, PatientTexts) {
    StudySpec spec;
    // Measures never taken (read as -1 or 0) print the missing sign; a blood
    // pressure only when both of its values were taken.
    spec.height = -1.0f;
    spec.neck = -1.0f;
    spec.bmi = 0.0f;
    // Only the lower evening value is missing; the upper one keeps its default of 120, yet text[7]
    // must show the missing sign and not half a pair.
    spec.hsDbp = -1.0f;
    spec.gender = 2;
    const CReportInfo info = MakeStudy(Root(), spec);
    CReportStatistics stats(&info);
    ReportPatientInfo p;
    stats.GetPatientInfo(p);
    EXPECT_EQ(p.text[0], "Test Patient");
    // The gender is given as a text key, not as a translated word.
    EXPECT_EQ(p.text[1], "ZD_Dlg_PatientData_FeMale");
    EXPECT_EQ(p.text[2], "52");
    EXPECT_EQ(p.text[3], "1972-05-17");
    EXPECT_EQ(p.text[4], kMissingMeasure);
    // Whole measures print without decimals: 81.0 becomes 81, as does the waist of 92.0 below.
    EXPECT_EQ(p.text[5], "81");
    EXPECT_EQ(p.text[6], kMissingMeasure);
    EXPECT_EQ(p.text[7], kMissingMeasure);
    EXPECT_EQ(p.text[8], "125/82");
    EXPECT_EQ(p.text[9], "MRN-9");
    EXPECT_EQ(p.text[10], "P-7");
    EXPECT_EQ(p.text[11], "SN-1");
    EXPECT_EQ(p.text[12], "2024-03-01");
    EXPECT_EQ(p.text[15], kMissingMeasure);
    EXPECT_EQ(p.text[16], "92");
    EXPECT_EQ(p.text[17], "555-0100");
    EXPECT_EQ(p.text[18], "1 Night Road");
}

TEST_F(SleepSummaryTest, ArousalsTakeTheStageOfTheirEpoch) {
    struct Case {
        const char* name;
        std::vector<int> stages;
        std::vector<EventSpec> arousals;
        // Pairs of count and hourly index, in the order total, REM, NREM, wake.
        ReportArousalStatistics expected;
    };
    // In the second case sleep starts at 30000, which leaves 90 s up to the window end. Four
    // arousals in 90 s make 160 per hour. REM has two in 30 s, or 240, and NREM two in 60 s, or
    // 120. The arousal at 120000 lies in epoch 5, a REM epoch, and counts because the window end
    // is included. In the first case two arousals in 120 s of wake make 60 per hour.
    const std::vector<Case> cases = {
        // Only W: the lower bound is the window start; wake hours are the whole window.
        {"only W",
         {2, 2, 2, 2},
         {{3, 1, 0, 3000}, {3, 1, 60000, 3000}},
         {"0", "0.00", "0", "0.00", "0", "0.00", "2", "60.00"}},
        // Arousals before sleep onset drop out; both bounds are inclusive; no stage row, no count.
        {"after onset",
         {2, 6, 7, 4, 4},
         {{3, 1, 10000, 3000},
          {3, 1, 30000, 3000},
          {3, 1, 65000, 3000},
          {3, 1, 100000, 3000},
          {3, 1, 120000, 3000},
          {3, 1, 250000, 3000}},
         {"4", "160.00", "2", "240.00", "2", "120.00", "0", "0.00"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudySpec spec;
        spec.stages = c.stages;
        spec.events = c.arousals;
        const CReportInfo info = MakeStudy(Root() / std::to_string(n++), spec);
        CReportStatistics stats(&info);
        stats.m_nStartTime = 0;
        stats.m_nEndTime = 120000;
        ReportStageTable stages;
        ReportSleepSummary summary;
        // The arousals are counted from sleep onset, so a case without a valid summary stops here.
        ASSERT_EQ(stats.GetSleepSummary(stages, summary), 1);
        ReportArousalStatistics out;
        stats.GetArousalStatistics(out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(SleepSummaryTest, FailedRebuildKeepsThePreviousRuns) {
    StudySpec spec;
    spec.stages = {2, 2, 6, 7};
    const CReportInfo info = MakeStudy(Root(), spec);
    const auto db = std::filesystem::path(info.GetGuidPath()) / "Auto" / "SingleAnalysis";
    {
        CReportStatistics stats(&info);
        stats.m_nStartTime = 0;
        stats.m_nEndTime = 120000;
        std::vector<StageFragment> runs;
        // The first build succeeds and stores the runs that have to survive the failure below.
        stats.LoadStageFragments(runs);
        ASSERT_EQ(runs.size(), 3u);
    }
    {
        Kompex::SQLiteDatabase database(db);
        Kompex::SQLiteStatement st(&database);
        // The trigger makes one particular insert fail. None of the runs stored so far starts at
        // 30000, so it stays silent until the stages change. The inner block closes this
        // connection before the statistics use the database again.
        st.ExecuteSql(
            "CREATE TRIGGER planted BEFORE INSERT ON SleepStageFragmentTable WHEN NEW.StartTime = 30000 "
            "BEGIN SELECT RAISE(ABORT, 'planted failure'); END");
    }
    CReportStatistics stats(&info);
    stats.m_nStartTime = 0;
    stats.m_nEndTime = 120000;
    // A window that makes a run start at 30000 hits the planted failure half-way.
    {
        Kompex::SQLiteDatabase database(db);
        Kompex::SQLiteStatement st(&database);
        // Epoch 2 turns from W into N1, so the stages read 2, 6, 6, 7 and the runs would start at
        // 0, 30000 and 90000. The first insert passes and the second fails, which leaves the
        // rebuild half done.
        st.ExecuteSql("UPDATE SleepStageLogTable SET SleepLog_SleepStage = 6 WHERE SleepLog_FrameIndex = 2");
    }
    std::vector<StageFragment> runs;
    // The database error has to reach the caller as the report's own exception type.
    EXPECT_THROW(stats.LoadStageFragments(runs), CReportStatisticsError);
    const std::vector<std::array<std::int64_t, 3>> kept = {
        {2, 0, 60000}, {6, 60000, 90000}, {7, 90000, 120000}};
    // The old runs are still there, although they no longer match the changed stage log: the
    // removal of the old rows and the one new row have both been undone.
    EXPECT_EQ(StoredRuns(db), kept);
    // A failed rebuild must not leave a view in the file either.
    EXPECT_EQ(ViewCount(db), 0);
}

} // namespace
} // namespace ReportKitTest
