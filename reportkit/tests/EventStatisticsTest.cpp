// Respiratory, position, desaturation, SpO2, cardiac, leg-movement, snore and
// pressure figures on small hand-made studies with known answers.

#include "reportkit/CReportStatistics.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/tests/ReportStudyFixture.h"
#include "reportkit/tests/StudyDir.h"
#include "studystore/CBPIFragmentDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <gtest/gtest.h>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;

// Builds small studies with known scoring, events and samples, asks CReportStatistics for one
// table at a time and compares the formatted texts. Open is the common entry: it creates the
// study, sets the time window and runs the sleep summary before a test asks for its own figures.
// Times are milliseconds, epochs last 30 s, and an event belongs to the window if it starts inside
// it, the end excluded. The statistics object works through a pointer to the fixture's m_info, and
// ViewCount looks into the same database to see that no view was left.
class EventStatisticsTest : public StudyDir {
protected:
    // A study, its statistics over [start, end) and the summary already run
    // (its texts kept in m_stages and m_summary).
    std::unique_ptr<CReportStatistics> Open(const StudySpec& spec, std::uint32_t start, std::uint32_t end,
                                            const std::string& sub = "study") {
        // m_info is replaced by each call, and a statistics object holds its address. One from an
        // earlier Open would then be looking at the new study.
        m_info = MakeStudy(Root() / sub, spec);
        auto stats = std::make_unique<CReportStatistics>(&m_info);
        // The window has to be set before the summary runs, because the summary is worked out over
        // it.
        stats->m_nStartTime = start;
        stats->m_nEndTime = end;
        m_scored = stats->GetSleepSummary(m_stages, m_summary);
        return stats;
    }
    // The analysis database itself, for tests that look into it or change it behind the statistics
    // object's back.
    std::filesystem::path Db() const {
        return std::filesystem::path(m_info.GetGuidPath()) / "Auto" / "SingleAnalysis";
    }
    // Uses a connection of its own, so it sees what is really stored in the database. Zero after a
    // call means the views made for it were dropped again, as CViewScope does on leaving its
    // scope.
    std::int64_t ViewCount() const {
        Kompex::SQLiteDatabase database(Db());
        Kompex::SQLiteStatement st(&database);
        return static_cast<std::int64_t>(
            st.GetAggregateResult("select count(*) from sqlite_master where type='view'"));
    }

    CReportInfo m_info;
    ReportStageTable m_stages;
    ReportSleepSummary m_summary;
    int m_scored = 0;
};

TEST_F(EventStatisticsTest, RespiratoryRowsBySubtype) {
    StudySpec spec;
    spec.stages = {7, 7, 7, 7, 7};
    // Each event is type, subtype, start and duration. The window holds four epochs of sleep, 120
    // s, so one event counts as 30 an hour. The second OSA starts 1 ms before the end and is
    // counted with its full 15 s.
    spec.events = {
        {5, 1, 30000, 10000},  // OSA
        {5, 1, 119999, 15000}, // OSA in the last epoch of the window
        {5, 1, 120000, 20000}, // at the window end: not counted
        {5, 2, 40000, 0},      // CSA without duration: defaults
        {5, 4, 50000, 12300},  // HYPOPNEA
        {5, 7, 60000, 8000},   // AIRLIMITED
    };
    auto stats = Open(spec, 0, 120000);
    std::vector<ReportEventRow10> rows;
    stats->GetRespiratoryStatistics(rows);
    ASSERT_EQ(rows.size(), 15u);
    // Two events in 120 s give 60.0 an hour; the mean is (10 + 15) / 2 = 12.5 and the longest
    // 15.0. All of it falls in non-REM sleep, so the REM figures stay at 0.
    const ReportEventRow10 osa = {"2", "60.0", "12.5", "15.0", "0", "2", "0.0", "60.0", "2", "60.0"};
    const ReportEventRow10 none = {"0", "0.0", "0.0", "0.0", "0", "0", "0.0", "0.0", "0", "0.0"};
    // The CSA of duration 0 adds to the count but not to the time: 3 events give 90.0 an hour and
    // the mean is 25 / 3 = 8.3.
    const ReportEventRow10 apneas = {"3", "90.0", "8.3", "15.0", "0", "3", "0.0", "90.0", "3", "90.0"};
    EXPECT_EQ(rows[0], osa);
    EXPECT_EQ(rows[1], none);   // CSA: an event of duration 0 only
    EXPECT_EQ(rows[4], apneas); // the CSA without duration counts among the apneas
    EXPECT_EQ(rows[5][0], "1");
    // The three apneas and the hypopnea.
    EXPECT_EQ(rows[6][0], "4");
    EXPECT_EQ(rows[13][3], "8.0");
    // The four above and the AIRLIMITED event; the OSA at the window end is in none of these sums.
    EXPECT_EQ(rows[14][0], "5");
    EXPECT_EQ(ViewCount(), 0);
}

// Four epochs of wake with an OSA inside the window: an event outside sleep is not counted, and
// the missing sleep time gives zeros.
TEST_F(EventStatisticsTest, RespiratoryRowsNeedSleep) {
    StudySpec spec;
    spec.stages = {2, 2, 2, 2};
    spec.events = {{5, 1, 30000, 10000}};
    auto stats = Open(spec, 0, 120000);
    std::vector<ReportEventRow10> rows;
    stats->GetRespiratoryStatistics(rows);
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows[0][3], "0.0");
}

TEST_F(EventStatisticsTest, RespiratoryByPosition) {
    StudySpec spec;
    spec.stages = {7, 7, 7, 7, 7};
    // Position code, start and end. An event goes to the position in which it starts: 30000 falls
    // in the first, 70000 and 80000 in the second, and 120000 is already outside the window.
    spec.positions = {{3, 0, 60000}, {2, 60000, 120000}, {4, 120000, 150000}};
    spec.events = {{5, 1, 30000, 10000}, {5, 4, 70000, 10000}, {5, 8, 80000, 10000}, {5, 1, 120000, 10000}};
    auto stats = Open(spec, 0, 120000);
    std::vector<ReportPositionRow19> rows;
    stats->GetRespiratoryByPosition(rows);
    ASSERT_EQ(rows.size(), 5u);
    // Supine: HYPOPNEA and APN in one minute.
    EXPECT_EQ(rows[0][0], "00:01:00");
    EXPECT_EQ(rows[0][7], "1");
    // One event in the one minute spent in this position is 60 an hour; both together make the
    // 120.0 of the last column.
    EXPECT_EQ(rows[0][8], "60.0");
    EXPECT_EQ(rows[0][9], "1");
    EXPECT_EQ(rows[0][11], "1"); // apneas: APN
    EXPECT_EQ(rows[0][17], "2");
    EXPECT_EQ(rows[0][18], "120.0");
    // Left only touches the window end: no time, no events.
    EXPECT_EQ(rows[2][0], "00:00:00");
    EXPECT_EQ(rows[2][1], "0");
    EXPECT_EQ(rows[2][2], "0.0");
    // Position 3 counts as unsure.
    EXPECT_EQ(rows[4][0], "00:01:00");
    EXPECT_EQ(rows[4][1], "1");
    EXPECT_EQ(rows[4][2], "60.0");
    EXPECT_EQ(rows[1][0], "00:00:00");
    EXPECT_EQ(ViewCount(), 0);
}

TEST_F(EventStatisticsTest, DesaturationsAndLegMovementsByStageGroup) {
    StudySpec spec;
    // Wake, N1, N2, REM and unscored, one epoch each, so sleep begins at 30 s and lasts 90 s.
    spec.stages = {2, 6, 7, 4, 1};
    spec.events = {
        {4, 1, 5000, 10000},                          // before sleep onset: out
        {4, 1, 35000, 10000},                         // N1
        {4, 1, 65000, 10000},                         // N2
        {4, 1, 95000, 10000},                         // REM
        {4, 1, 125000, 10000}, {4, 1, 150000, 10000}, // window end: out
        {8, 1, 40000, 1000},   {8, 3, 100000, 1000},  {8, 2, 130000, 1000},
    };
    auto stats = Open(spec, 0, 150000);
    std::vector<ReportTextPair> desat;
    stats->GetDesaturationStatistics(desat);
    ASSERT_EQ(desat.size(), 4u);
    // Wake hours: W 30 s + unscored 30 s minus the 30-s latency.
    EXPECT_EQ(desat[0], (ReportTextPair{"0", "120.0"}));
    // The N1 and N2 events over the 60 s of those two stages: 2 x 3600 / 60 = 120.
    EXPECT_EQ(desat[1], (ReportTextPair{"2", "120.0"}));
    EXPECT_EQ(desat[2], (ReportTextPair{"2", "240.0"}));
    // Four events over 90 s of sleep: 4 x 3600 / 90 = 160. The one before sleep onset and the one
    // at the window end are left out.
    EXPECT_EQ(desat[3], (ReportTextPair{"4", "160.0"}));
    std::vector<ReportLegRow8> legs;
    stats->GetLegMovementStatistics(legs);
    ASSERT_EQ(legs.size(), 4u);
    // Four pairs of count and hourly index: non-REM over 60 s, REM over 30 s, sleep over 90 s and
    // wake over 30 s. One movement in N1 is therefore 60 in the first pair and 40 in the third.
    EXPECT_EQ(legs[0], (ReportLegRow8{"1", "60.00", "0", "0.00", "1", "40.00", "0", "0.00"}));
    // The movement in the unscored epoch counts as wake.
    EXPECT_EQ(legs[1], (ReportLegRow8{"0", "0.00", "0", "0.00", "0", "0.00", "1", "120.00"}));
    EXPECT_EQ(legs[2], (ReportLegRow8{"0", "0.00", "1", "120.00", "1", "40.00", "0", "0.00"}));
    // The last row adds up the subtypes: two movements in 90 s of sleep are 80 an hour.
    EXPECT_EQ(legs[3], (ReportLegRow8{"1", "60.00", "1", "120.00", "2", "80.00", "1", "120.00"}));
    EXPECT_EQ(ViewCount(), 0);
}

TEST_F(EventStatisticsTest, SpO2BandsAndMinimum) {
    StudySpec spec;
    spec.stages = {7, 7, 7, 7};
    // The zeros lie below the minimum as well, so just the samples set below can count.
    spec.spo2.assign(120, 0);
    spec.spo2[0] = 65;  // at the minimum: skipped
    spec.spo2[1] = 66;  // [60, 70)
    spec.spo2[2] = 100; // [90, 100]
    spec.spo2[3] = 101; // above 100: skipped
    auto stats = Open(spec, 0, 120000);
    std::vector<ReportEventRow10> rows;
    stats->GetSpO2Statistics(rows);
    ASSERT_EQ(rows.size(), 5u);
    // Two samples count, 66 and 100: highest 100, mean 83.00, lowest 66, one in the top band and
    // one in [60, 70), each half of the total. The last column is the number of samples.
    const ReportEventRow10 nrem = {"100",   "83.00",  "66",    "50.00%", "0.00%",
                                   "0.00%", "50.00%", "0.00%", "0.00%",  "2"};
    // A row without samples shows dashes but a plain 0 as its count, so nothing is divided by
    // zero.
    const ReportEventRow10 none = {"-", "-", "-", "-", "-", "-", "-", "-", "-", "0"};
    EXPECT_EQ(rows[0], none);
    EXPECT_EQ(rows[1], nrem);
    EXPECT_EQ(rows[2], none);
    EXPECT_EQ(rows[3], nrem);
    EXPECT_EQ(rows[4], nrem);
}

// Without SpO2 samples the table still has its five rows, filled with the same defaults as a row
// without samples.
TEST_F(EventStatisticsTest, SpO2WithoutRecordingKeepsDefaults) {
    StudySpec spec;
    spec.stages = {7, 7};
    auto stats = Open(spec, 0, 60000);
    std::vector<ReportEventRow10> rows;
    stats->GetSpO2Statistics(rows);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4][0], "-");
    EXPECT_EQ(rows[4][9], "0");
}

TEST_F(EventStatisticsTest, CardiacEventsInTenths) {
    StudySpec spec;
    spec.stages = {7, 7, 7, 7};
    spec.events = {{7, 1, 10000, 1299}, {7, 1, 20000, 3050}, {7, 7, 40000, 2000}, {7, 5, 120000, 900}};
    auto stats = Open(spec, 0, 120000);
    std::vector<ReportEcgRow4> rows;
    stats->GetEcgStatistics(rows);
    ASSERT_EQ(rows.size(), 5u);
    // Count, shortest, longest and total. Each duration is cut to tenths before adding: 1299 ms is
    // 1.2 and 3050 ms is 3.0, total 4.2; adding the milliseconds first would give 4.3.
    EXPECT_EQ(rows[0], (ReportEcgRow4{"2", "1.2", "3.0", "4.2"}));
    EXPECT_EQ(rows[1], (ReportEcgRow4{"0", "0.0", "0.0", "0.0"}));
    EXPECT_EQ(rows[2], (ReportEcgRow4{"1", "2.0", "2.0", "2.0"})); // HeartPause
    EXPECT_EQ(rows[4], (ReportEcgRow4{"0", "0.0", "0.0", "0.0"})); // at the window end
}

// Device seconds 100 to 129 were filled while the link was down (the SpO2
// held at 70 there): review [98, 128) s, 22 s of the unscored epoch 4 and
// 8 s of the N2 run after it.
TEST_F(EventStatisticsTest, LostTimeIsNoRecordingSleepOrAnalysedTime) {
    StudySpec spec;
    spec.stages = {2, 2, 7, 1, 7, 7, 7, 4, 2, 2};
    spec.seconds = 300;
    spec.spo2.assign(300, 95);
    // 70 lies above the minimum checked in SpO2BandsAndMinimum, so nothing but the lost-time rule
    // can keep it out of the figures.
    std::fill(spec.spo2.begin() + 100, spec.spo2.begin() + 130, 70);
    spec.filled = {{100, 30}};
    spec.positions = {{2, 0, 300000}};
    // The OSA starts 2 s after the gap ends, so it is counted while the time it is divided by is
    // shortened.
    spec.events = {{5, 1, 130000, 12000}, {6, 1, 150000, 500}};
    auto stats = Open(spec, 0, 300000);
    ASSERT_EQ(m_scored, 1);
    // 300 s less the 30 lost ones.
    EXPECT_EQ(m_summary.text[2], "00:04:30") << "recording time";
    EXPECT_EQ(m_summary.text[3], "00:04:30") << "analysed time";
    EXPECT_EQ(m_summary.text[13], "00:00:30") << "time without data";
    // Of the four N2 epochs, 120 s, the gap takes 8; with 30 s of REM that makes 142 s.
    EXPECT_EQ(m_summary.text[4], "00:02:22") << "N2 112 s and REM 30 s";
    // 142 s of sleep in 270 s: the lost time is missing from the divisor too.
    EXPECT_EQ(m_summary.text[5], "52.59%");
    // The gap takes 22 of this epoch's 30 s.
    EXPECT_EQ(m_stages.text[2], "00:00:08") << "unscored";
    EXPECT_EQ(m_stages.text[4], "00:01:52") << "N2";

    std::vector<ReportEventRow10> respiratory;
    stats->GetRespiratoryStatistics(respiratory);
    ASSERT_EQ(respiratory.size(), 15u);
    // 3600 / 270 = 13.3, and over sleep alone 3600 / 142 = 25.4; with the lost time left in, the
    // first would be 12.0.
    EXPECT_EQ(respiratory[0][1], "13.3") << "one OSA in 270 s";
    EXPECT_EQ(respiratory[0][9], "25.4") << "one OSA in 142 s of sleep";
    std::vector<ReportPositionRow19> positions;
    stats->GetRespiratoryByPosition(positions);
    ASSERT_EQ(positions.size(), 5u);
    // The position spans the whole 300 s, yet the gap is taken out of it as well.
    EXPECT_EQ(positions[0][0], "00:04:30");
    std::int64_t seconds = 0, snores = 0;
    stats->GetSnoreCount(seconds, snores);
    EXPECT_EQ(seconds, 270);
    std::vector<ReportEventRow10> spo2;
    stats->GetSpO2Statistics(spo2);
    ASSERT_EQ(spo2.size(), 5u);
    EXPECT_EQ(spo2[4][2], "95") << "no held value is a measurement";
    EXPECT_EQ(spo2[4][9], "269") << "the 30 lost seconds left out of the 299 read";
}

TEST_F(EventStatisticsTest, SnoreCountAndIndex) {
    StudySpec spec;
    spec.stages = {7, 7, 7, 7};
    // Three of the four start inside the window, one of them on its very first millisecond; the
    // fourth starts on the excluded end.
    spec.events = {{6, 1, 0, 500}, {6, 1, 60000, 500}, {6, 1, 119999, 500}, {6, 1, 120000, 500}};
    auto stats = Open(spec, 0, 120000);
    std::int64_t seconds = 0, count = 0;
    stats->GetSnoreCount(seconds, count);
    EXPECT_EQ(seconds, 120);
    EXPECT_EQ(count, 3);
    // 3 x 3600 / 120 = 90.
    EXPECT_EQ(SnoreIndexText(seconds, count), "90.0");
    // The window is read anew at each call, so it can be changed on the same object. Here it is
    // empty, and the index must be 0.0 instead of a division by zero.
    stats->m_nStartTime = 60000;
    stats->m_nEndTime = 60000;
    stats->GetSnoreCount(seconds, count);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(SnoreIndexText(seconds, count), "0.0");
}

TEST_F(EventStatisticsTest, PressureDistribution) {
    StudySpec spec;
    spec.model = "RQ-600A";
    spec.stages = {7};
    // The recording store hands out no samples of a recording's last second.
    spec.pressure = {9, 10, 11, 12};
    // Three of the four samples are handed out: 9, 10 and 11.
    auto stats = Open(spec, 0, 3000);
    std::vector<ReportPressureRow4> rows;
    stats->GetPressureDistribution(rows);
    ASSERT_EQ(rows.size(), 2u);
    // A sample is halved and cut to a whole number: 9 gives 4, while 10 and 11 give 5. The last
    // column is cumulative, so it ends at 100 percent.
    EXPECT_EQ(rows[0], (ReportPressureRow4{"4", "00:00:01", "<=4", "33.33%"}));
    EXPECT_EQ(rows[1], (ReportPressureRow4{"5", "00:00:02", "<=5", "100.00%"}));
}

TEST_F(EventStatisticsTest, PressureTimeDoesNotWrapAtOneDay) {
    StudySpec spec;
    spec.model = "RQ-600A";
    // One sample more than 26 hours, because the last second is not handed out.
    spec.pressure.assign(26 * 3600 + 1, 20);
    auto stats = Open(spec, 0, 26u * 3600u * 1000u);
    std::vector<ReportPressureRow4> rows;
    stats->GetPressureDistribution(rows);
    ASSERT_EQ(rows.size(), 1u);
    // The hours run past 24; formatted as a time of day this would read 02:00:00.
    EXPECT_EQ(rows[0], (ReportPressureRow4{"10", "26:00:00", "<=10", "100.00%"}));
}

TEST_F(EventStatisticsTest, FailedQueryLeavesNoViewAndTheNextReportRuns) {
    StudySpec spec;
    spec.stages = {7, 7, 7, 7};
    // Leaves out the position table, so the query by position has to fail.
    spec.positionTable = false;
    spec.events = {{5, 1, 30000, 10000}};
    auto stats = Open(spec, 0, 120000);
    std::vector<ReportPositionRow19> rows;
    // The failure must reach the caller as an exception and still take its view along; CViewScope
    // drops it in its destructor, which also runs while an exception passes through.
    EXPECT_THROW(stats->GetRespiratoryByPosition(rows), CReportStatisticsError);
    EXPECT_EQ(ViewCount(), 0);
    {
        // Adds the missing table with one supine span over the whole window. The block closes the
        // database before the statistics object reads it.
        QEL::VY7::DAL::CBPIFragmentDao dao(Db());
        ASSERT_EQ(dao.CreateTable(), 1);
        ASSERT_EQ(dao.AddInfo({1, 2, 0, 120000}), 1);
    }
    // The same object is asked again, to show that the failure did not leave it unusable.
    stats->GetRespiratoryByPosition(rows);
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(ViewCount(), 0);
}

TEST_F(EventStatisticsTest, ViewLeftBehindByACrashDoesNotBlock) {
    StudySpec spec;
    spec.stages = {7, 7, 7, 7};
    spec.events = {{3, 1, 30000, 3000}, {5, 1, 30000, 10000}, {4, 1, 30000, 10000}};
    auto stats = Open(spec, 0, 120000);
    {
        Kompex::SQLiteDatabase database(Db());
        Kompex::SQLiteStatement st(&database);
        // These views carry names the report uses itself, with contents it cannot use. Without a
        // drop first, creating them would fail because the name is taken.
        for (const char* name :
             {"ARO_EVENT", "RES_EVENT_VIEW", "SPO2_EVENT", "ECG_EVENT_VIEW", "PLM_EVENT_VIEW"})
            st.ExecuteSql(std::string("CREATE VIEW ") + name + " AS SELECT 1");
    }
    ReportArousalStatistics arousals;
    stats->GetArousalStatistics(arousals);
    EXPECT_EQ(arousals[0], "1");
    std::vector<ReportEventRow10> respiratory;
    stats->GetRespiratoryStatistics(respiratory);
    EXPECT_EQ(respiratory[0][0], "1");
    std::vector<ReportTextPair> desat;
    stats->GetDesaturationStatistics(desat);
    EXPECT_EQ(desat[3][0], "1");
    std::vector<ReportEcgRow4> ecg;
    // This study has no cardiac or leg events; what counts is that both calls get past the old
    // views without an exception.
    stats->GetEcgStatistics(ecg);
    std::vector<ReportLegRow8> legs;
    stats->GetLegMovementStatistics(legs);
    // Zero also means that the five planted views are gone, not just the report's own.
    EXPECT_EQ(ViewCount(), 0);
}

TEST_F(EventStatisticsTest, MissingAnalysisDatabaseIsAnErrorNotAFile) {
    // Set up by hand, since Open would create the study that has to be absent here.
    CReportInfo info;
    info.SetGuidPath((Root() / "nothing").string());
    info.SetAnalysisName("Auto");
    info.SetSDStartTime("2024-03-01 22:00:00");
    CReportStatistics stats(&info);
    ReportStageTable stages;
    ReportSleepSummary summary;
    EXPECT_THROW(stats.GetSleepSummary(stages, summary), CReportStatisticsError);
    // SQLite creates a missing database file when it is opened in the usual way, so a wrong path
    // could leave an empty one behind.
    EXPECT_FALSE(std::filesystem::exists(Root() / "nothing" / "Auto" / "SingleAnalysis"));
    // The count starts at 7, so the 0 below shows that the call wrote it. Unlike the summary, the
    // snore count does not throw when the database is absent.
    std::int64_t seconds = 0, count = 7;
    stats.GetSnoreCount(seconds, count);
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace ReportKitTest
