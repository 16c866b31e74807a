// The titration table: steps clipped to the window, rows merged by setting with
// a duration-weighted SpO2 mean, zero-length steps, pressure texts and index,
// each step's SpO2 that recorded while it was in force.

#include "reportkit/CReportStatistics.h"
#include "reportkit/tests/ReportStudyFixture.h"
#include "reportkit/tests/StudyDir.h"

#include <gtest/gtest.h>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;

class TitrationStatisticsTest : public StudyDir {};

// Builds one SpO2 value per second from pairs of (end second, value). The first pair whose end
// lies beyond the second wins, so pairs must be in ascending order: with {1200, 91}, {2400, 93}
// second 1199 gets 91 and second 1200 gets 93.
std::vector<int> Spo2By(std::vector<std::pair<int, int>> untilValue, int seconds) {
    std::vector<int> values;
    for (int s = 0; s < seconds; ++s) {
        // Stays 0 for seconds past the last pair's end.
        int v = 0;
        for (const auto& [until, value] : untilValue) {
            if (s < until) {
                v = value;
                break;
            }
        }
        values.push_back(v);
    }
    return values;
}

// Each case builds its own study, sets the window and compares the whole table, so row order and
// text formatting count as much as the numbers.
TEST_F(TitrationStatisticsTest, StepsByCase) {
    struct Case {
        const char* name;
        // A snapshot's setting holds until the time of the next one, or to the window's end for
        // the last. Pressures are in half units: 15 reads as "7.5".
        std::vector<VtltSpec> snapshots;
        // Milliseconds from the study's start, like the event times.
        std::uint32_t start, end;
        std::vector<int> spo2;
        std::vector<EventSpec> events;
        // Longest total time first. The index is events per hour of the row's time: in the merge
        // case 2 + 1 events in 50 minutes give 3.6. The last two columns are the lowest and the
        // mean SpO2.
        std::vector<ReportTitrationRow11> rows;
        // The study's start as the program opens it, when not the recording's.
        const char* studyStart = nullptr;
    };
    // Means are cut, not rounded: in the merge case 1200 s at 90 and 1800 s at 96 average 93.6 and
    // read "93". An event starting exactly at the window's end is left out, as the one at 1800000
    // shows. In the case opened 2 s late, the first step covers recording seconds 2 to 1200, so
    // 1198 s or "00:19:58", and its lowest value is the 85 of the last two seconds.
    const std::vector<Case> cases = {
        {"A before the window, B and C inside",
         {{0, 10, 0, "2024-03-01 22:00:00"},
          {0, 12, 0, "2024-03-01 22:20:00"},
          {0, 14, 0, "2024-03-01 22:40:00"}},
         600000,
         3000000,
         Spo2By({{1200, 91}, {2400, 93}, {3600, 95}}, 3600),
         {},
         {{"CPAP", "6", "00:20:00", "00:00:00", "0", "0", "0", "0.0", "0", "93", "93"},
          {"CPAP", "5", "00:10:00", "00:00:00", "0", "0", "0", "0.0", "0", "91", "91"},
          {"CPAP", "7", "00:10:00", "00:00:00", "0", "0", "0", "0.0", "0", "95", "95"}}},
        {"same setting twice merges with a weighted mean",
         {{0, 16, 0, "2024-03-01 22:00:00"},
          {5, 16, 8, "2024-03-01 22:20:00"},
          {0, 16, 0, "2024-03-01 22:30:00"}},
         0,
         3600000,
         Spo2By({{1200, 90}, {1800, 80}, {3600, 96}}, 3600),
         {{5, 1, 60000, 10000},
          {5, 2, 120000, 10000},
          {5, 4, 2000000, 10000},
          {5, 7, 1300000, 10000},
          {3, 1, 100000, 3000}},
         {{"CPAP", "8", "00:50:00", "00:00:00", "2", "1", "0", "3.6", "1", "90", "93"},
          {"S/T", "8/12", "00:10:00", "00:00:00", "0", "0", "1", "6.0", "0", "80", "80"}}},
        {"half pressures and the event index",
         {{0, 15, 0, "2024-03-01 22:00:00"}},
         0,
         1800000,
         {},
         {{5, 1, 10000, 10000},
          {5, 1, 100000, 10000},
          {5, 2, 200000, 10000},
          {5, 3, 300000, 10000},
          {5, 8, 400000, 10000},
          {5, 4, 500000, 10000},
          {5, 4, 1800000, 10000}},
         {{"CPAP", "7.5", "00:30:00", "00:00:00", "5", "1", "0", "12.0", "0", "0", "0"}}},
        {"steps without time",
         {{0, 10, 0, "2024-03-01 22:10:00"},
          {0, 10, 0, "2024-03-01 22:10:00"},
          {0, 10, 0, "2024-03-01 22:10:00"},
          {0, 12, 0, "2024-03-01 22:30:00"}},
         0,
         3600000,
         Spo2By({{3600, 94}}, 3600),
         {},
         {{"CPAP", "6", "00:30:00", "00:00:00", "0", "0", "0", "0.0", "0", "94", "94"},
          {"CPAP", "5", "00:20:00", "00:00:00", "0", "0", "0", "0.0", "0", "94", "94"}}},
        {"next snapshot before the recording start",
         {{2, 10, 0, "2024-03-01 21:00:00"},
          {0, 20, 0, "2024-03-01 21:30:00"},
          {0, 10, 0, "2024-03-01 22:00:00"}},
         0,
         600000,
         {},
         {},
         {{"CPAP", "5", "00:10:00", "00:00:00", "0", "0", "0", "0.0", "0", "0", "0"}}},
        {"a step set before the recording counts from the window start at 0",
         {{0, 10, 0, "2024-03-01 21:30:00"}, {0, 12, 0, "2024-03-01 22:30:00"}},
         0,
         3600000,
         Spo2By({{1800, 92}, {3600, 95}}, 3600),
         {},
         {{"CPAP", "5", "00:30:00", "00:00:00", "0", "0", "0", "0.0", "0", "92", "92"},
          {"CPAP", "6", "00:30:00", "00:00:00", "0", "0", "0", "0.0", "0", "95", "95"}}},
        {"the last step set before the recording",
         {{0, 14, 0, "2024-03-01 21:30:00"}},
         0,
         1200000,
         Spo2By({{600, 90}, {3600, 96}}, 3600),
         {},
         {{"CPAP", "7", "00:20:00", "00:00:00", "0", "0", "0", "0.0", "0", "90", "93"}}},
        // Window and events count from the study's start, the recording's
        // third second; a step's SpO2 is that recorded while it was in force,
        // so the dip just before 22:20:00 is the first step's.
        {"a study opened 2 s into its recording",
         {{0, 10, 0, "2024-03-01 22:00:00"}, {0, 12, 0, "2024-03-01 22:20:00"}},
         0,
         3597000,
         Spo2By({{1198, 96}, {1200, 85}, {3600, 90}}, 3600),
         {},
         {{"CPAP", "6", "00:39:59", "00:00:00", "0", "0", "0", "0.0", "0", "90", "90"},
          {"CPAP", "5", "00:19:58", "00:00:00", "0", "0", "0", "0.0", "0", "85", "95"}},
         "2024-03-01 22:00:02"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases share one comparison line.
        SCOPED_TRACE(c.name);
        StudySpec spec;
        spec.stages.assign(120, 7);
        spec.positions = {{2, 0, 3600000}};
        spec.vtlt = c.snapshots;
        spec.spo2 = c.spo2;
        spec.events = c.events;
        // A numbered subfolder per case keeps one case's databases out of the next one's.
        CReportInfo info = MakeStudy(Root() / std::to_string(n++), spec);
        // Null keeps the start that MakeStudy gave the study. The change comes before the
        // statistics object is built on this info.
        if (c.studyStart != nullptr)
            info.SetSDStartTime(c.studyStart);
        CReportStatistics stats(&info);
        stats.m_nStartTime = c.start;
        stats.m_nEndTime = c.end;
        std::vector<ReportTitrationRow11> rows;
        stats.GetTitrationStatistics(rows, std::filesystem::path(info.GetGuidPath()) / "VtltDB");
        // EXPECT rather than ASSERT, so one failing case does not stop the others.
        EXPECT_EQ(rows, c.rows);
    }
}

// Two-level modes print both pressures, the upper being the lower plus the third snapshot value,
// all halved: 16 and 8 give "8/12", 15 and 4 give "7.5/9.5".
TEST_F(TitrationStatisticsTest, BiLevelPressuresAndNoDatabase) {
    StudySpec spec;
    spec.vtlt = {{5, 16, 8, "2024-03-01 22:00:00"}, {4, 15, 4, "2024-03-01 22:20:00"}};
    const CReportInfo info = MakeStudy(Root(), spec);
    CReportStatistics stats(&info);
    stats.m_nStartTime = 0;
    // The window ends at 30 minutes, so the first step has 20 minutes and the second 10, which
    // fixes the row order checked below.
    stats.m_nEndTime = 1800000;
    std::vector<ReportTitrationRow11> rows;
    stats.GetTitrationStatistics(rows, std::filesystem::path(info.GetGuidPath()) / "VtltDB");
    // Stops here on a wrong count, because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "S/T");
    EXPECT_EQ(rows[0][1], "8/12");
    EXPECT_EQ(rows[1][0], "S");
    EXPECT_EQ(rows[1][1], "7.5/9.5");
    // The vector still holds the two rows from before, so finding it empty shows that the call
    // clears old results even when there is no database.
    stats.GetTitrationStatistics(rows, std::filesystem::path(info.GetGuidPath()) / "missing");
    EXPECT_TRUE(rows.empty());
    // Looking for a database must not leave a new file behind in the study folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(info.GetGuidPath()) / "missing"));
}

} // namespace
} // namespace ReportKitTest
