// The chart pictures of the PDF report: names, sizes, the model-dependent
// series and the study they read.

#include "reportkit/CExportCurves.h"
#include "reportkit/CReportStatistics.h"
#include "reportkit/tests/ReportStudyFixture.h"
#include "reportkit/tests/StudyDir.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;
namespace fs = std::filesystem;

// Shared study for the tests below: eight 30-second epochs make up exactly the 240 seconds of
// recording, so a chart range of 22:00 to 22:04 covers all of it. Each test writes its study under
// its own Root().
class ExportCurvesTest : public StudyDir {
protected:
    CReportInfo Study(const std::string& model, bool positions) {
        StudySpec spec;
        spec.model = model;
        spec.stages = {2, 2, 6, 7, 8, 4, 4, 2};
        spec.seconds = 240;
        spec.spo2.assign(240, 95);
        // Fields are type, subtype, start and duration in ms. The starts 30000, 40000, 60000 and
        // 90000 fall into epochs 2, 2, 3 and 4.
        spec.events = {{4, 1, 30000, 12000}, {6, 1, 40000, 800}, {5, 8, 60000, 15000}, {5, 4, 90000, 20000}};
        // Without positions the run table still exists but is empty, which is a different case
        // from a study whose table is missing.
        if (positions)
            spec.positions = {{2, 0, 120000}, {4, 120000, 240000}};
        return MakeStudy(Root() / "study", spec);
    }
};

TEST_F(ExportCurvesTest, ReportPicturesHaveTheirSizes) {
    const CReportInfo info = Study("J8 Pro", true);
    CReportStatistics stats(&info);
    // The window is given in ms from the study start and must be set before the summary is taken;
    // the stage table that the summary fills is then handed to the export.
    stats.m_nStartTime = 0;
    stats.m_nEndTime = 240000;
    ReportStageTable stages;
    ReportSleepSummary summary;
    ASSERT_EQ(stats.GetSleepSummary(stages, summary), 1);
    const auto written = ExportReportPictures(info, stages, Root() / "tmp");
    // An ASSERT, because the loop below opens one file for each of these eight pictures.
    ASSERT_EQ(written.size(), 8u);
    const fs::path folder = Root() / "tmp" / "TrendGraphCatche";
    struct Size {
        int kind, width, height;
    };
    // A height of 0 marks a picture whose height is not checked, here kinds 0 and 6; their width
    // is still compared.
    for (const Size& s : {Size{31, 720, 480}, Size{32, 720, 480}, Size{0, 1440, 0}, Size{2, 1440, 360},
                          Size{3, 1440, 360}, Size{4, 1440, 360}, Size{5, 1440, 360}, Size{6, 1440, 0}}) {
        SCOPED_TRACE(s.kind);
        const QImage picture(
            QString::fromStdString((folder / ("Curve-" + std::to_string(s.kind) + ".png")).string()));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), s.width);
        if (s.height != 0) {
            EXPECT_EQ(picture.height(), s.height);
        }
    }
}

TEST_F(ExportCurvesTest, FolderIsEmptiedAndRangeTextsParsed) {
    const CReportInfo info = Study("J8 Pro", false);
    const fs::path folder = Root() / "tmp" / "TrendGraphCatche";
    // Both a leftover folder and a leftover file are planted, since the constructor has to clear
    // subfolders as well as plain files.
    fs::create_directories(folder / "old");
    std::ofstream(folder / "Trend.bmp") << "x";
    // The end of the range is passed before its start. Swapping the two would turn the +240
    // seconds expected below into -240.
    CExportCurves curves(info, Root() / "tmp", "2024-03-01 22:04:00", "2024-03-01 22:00:00");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(curves.GetPicturePath(31), folder / "Curve-31.png");
    // The X values count days, so the difference is multiplied by 86400 to get seconds; the
    // tolerance covers the rounding of a double that holds a whole date.
    EXPECT_NEAR((curves.GetXEnd() - curves.GetXStart()) * 86400.0, 240.0, 1e-3);
    // Month 13 has the right shape but is no date, and the other text has no date shape at all.
    // Neither may throw: the range becomes 0 to -1, an end before its start.
    CExportCurves bad(info, Root() / "tmp", "2024-13-01 00:00:00", "no date");
    EXPECT_EQ(bad.GetXStart(), 0.0);
    EXPECT_EQ(bad.GetXEnd(), -1.0);
}

TEST_F(ExportCurvesTest, PositionPictureWithoutRunsAndRespiratorySeriesByModel) {
    const CReportInfo info = Study("J8 Pro", false);
    CExportCurves curves(info, Root() / "tmp", "2024-03-01 22:04:00", "2024-03-01 22:00:00");
    // An empty run table is no failure: the chart reports 1 and the file is written.
    EXPECT_EQ(curves.ExportPositionChart(), 1);
    EXPECT_TRUE(fs::is_regular_file(curves.GetPicturePath(2)));
    EXPECT_EQ(CExportCurves::RespiratorySeriesNames(kDeviceRQ600A),
              (std::vector<std::string>{"*APN", "HYP"}));
    EXPECT_EQ(CExportCurves::RespiratorySeriesNames(kDeviceJ8Pro),
              (std::vector<std::string>{"*APN", "HYP", "OSA", "CSA", "MSA", "RERA", "CSB"}));
    EXPECT_EQ(CExportCurves::RespiratorySeriesNames(kDeviceJ8Elite).size(), 7u);
    EXPECT_EQ(CExportCurves::RespiratorySeriesNames(kDeviceJ8).size(), 5u);
    // Replaces the model taken from the study, so the next charts are drawn for a device with just
    // the two series checked above.
    curves.SetDeviceType(kDeviceRQ600A);
    EXPECT_EQ(curves.ExportRespiratoryChart(6), 1);
    // Another kind draws an empty chart; the SpO2 chart of another kind draws nothing.
    EXPECT_EQ(curves.ExportRespiratoryChart(7), 1);
    // A return of 0 goes together with no file on disk, so a caller can tell a skipped picture by
    // either.
    EXPECT_EQ(curves.ExportSpO2Chart(4), 0);
    EXPECT_FALSE(fs::exists(curves.GetPicturePath(4)));
    EXPECT_EQ(curves.ExportEventHistogram(7), 0);
}

TEST_F(ExportCurvesTest, SpO2ChartFallsBackToTheRecordFolders) {
    CReportInfo info = Study("J8 Pro", false);
    // Only the raw data path is broken here; the record folder path still leads to the PC_RawData
    // folder that the fixture wrote.
    info.SetRawDataPath((Root() / "nowhere").string());
    CExportCurves curves(info, Root() / "tmp", "2024-03-01 22:04:00", "2024-03-01 22:00:00");
    EXPECT_EQ(curves.ExportSpO2Chart(3), 1); // PC_RawData of the record folder
    // Now both ways to the recording are gone, so the chart must return 0 and leave no picture
    // behind.
    info.SetGuidPath((Root() / "none").string());
    CExportCurves without(info, Root() / "tmp2", "2024-03-01 22:04:00", "2024-03-01 22:00:00");
    EXPECT_EQ(without.ExportSpO2Chart(3), 0);
    EXPECT_FALSE(fs::exists(without.GetPicturePath(3)));
}

TEST_F(ExportCurvesTest, FiguresDoNotDependOnTheOrderOfTheExports) {
    const CReportInfo info = Study("J8 Pro", true);
    // Both calls work on the same study database, so whatever the hypnogram stores in it is there
    // when the SpO2 figures are read afterwards. The statistics keep their 240-second window,
    // while the chart covers 60 seconds.
    const auto spo2After = [&](bool hypnogramFirst) {
        CReportStatistics stats(&info);
        stats.m_nStartTime = 0;
        stats.m_nEndTime = 240000;
        ReportStageTable stages;
        ReportSleepSummary summary;
        EXPECT_EQ(stats.GetSleepSummary(stages, summary), 1);
        if (hypnogramFirst) {
            // The picture rewrites the stage runs over its own, shorter range.
            CExportCurves curves(info, Root() / "tmp", "2024-03-01 22:01:00", "2024-03-01 22:00:00");
            EXPECT_EQ(curves.ExportStageChart(0), 1);
        }
        std::vector<ReportEventRow10> rows;
        // Taken from the same object whose summary was made before the export, which is the order
        // in which a changed run table could alter the figures.
        stats.GetSpO2Statistics(rows);
        return rows;
    };
    const auto plain = spo2After(false);
    // Pins one real figure first; comparing the two results alone would also pass if both were
    // equally wrong.
    EXPECT_EQ(plain[4][9], "239");
    EXPECT_EQ(spo2After(true), plain);
}

TEST_F(ExportCurvesTest, HypnogramReadsTheReportsAnalysis) {
    StudySpec spec;
    // Any name other than the default "Auto" shows whether the chart follows the analysis set in
    // the report info.
    spec.analysis = "Second";
    spec.stages = {2, 6};
    const CReportInfo info = MakeStudy(Root() / "study", spec);
    CExportCurves curves(info, Root() / "tmp", "2024-03-01 22:01:00", "2024-03-01 22:00:00");
    EXPECT_EQ(curves.ExportStageChart(0), 1);
    Kompex::SQLiteDatabase database(fs::path(info.GetGuidPath()) / "Second" / "SingleAnalysis");
    Kompex::SQLiteStatement st(&database);
    // The fixture writes stage epochs but no runs, so the two runs, W for 0-30 s and N1 for 30-60
    // s, come from the chart export.
    EXPECT_EQ(st.GetAggregateResult("select count(*) from SleepStageFragmentTable"), 2.0f);
    // Opening a database under the default name could create it, so the folder must not have
    // appeared.
    EXPECT_FALSE(fs::exists(fs::path(info.GetGuidPath()) / "Auto"));
}

} // namespace
} // namespace ReportKitTest
