/*
 * Exports bar and line charts to picture files and reads the files back to check format, size and
 * content. Each test gets its own folder, which the fixture creates before the test and deletes
 * after it. The successful exports run once per file name, and the failure test uses the same
 * folder to show that nothing was left behind.
 */
#include "reportcharts/CReportChartsBarCtrl.h"
#include "reportcharts/CReportChartsLineCtrl.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <array>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace QEL::VY7::ReportCharts;
namespace fs = std::filesystem;

namespace {

class ChartExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_dir = fs::temp_directory_path() / ("reportcharts-export-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Builds a finished line chart with four samples one second apart on a nine-hour axis. Redraw
    // comes last, after the data and the value range are in place.
    static std::unique_ptr<CReportChartsLineCtrl> MakeLine() {
        auto line = std::make_unique<CReportChartsLineCtrl>();
        line->SetXAxisRange(45357.875, 45358.25, 9.0);
        line->InitChartLineCtrl("SpO2", 32.0f, 1, 1);
        std::array<unsigned short, 4> values = {97, 96, 94, 97};
        std::array<int, 4> timesMs = {0, 1000, 2000, 3000};
        line->AddDatas(4, values.data(), timesMs.data(), 1);
        line->SetYFixedDisplayRange(70.0, 100.0, 5.0);
        line->Redraw();
        return line;
    }

    fs::path m_dir;
};

struct ExportCase {
    const char* name;
    const char* file;
    const char* format;
};

class ChartExportFormats : public ChartExport, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ChartExportFormats, WritesThePictureAtTheControlSize) {
    CReportChartsBarCtrl bar;
    bar.InitChartBarCtrl("Events", 1, 32.0f, 8, 1);
    bar.AddDataPoints({{"OSA", 12.0, 0, 0}, {"HYP", 20.0, 0, 0}});
    const auto line = MakeLine();

    // The prefixes keep the two pictures apart, as both use the same file name within one case.
    const fs::path barFile = m_dir / (std::string("bar-") + GetParam().file);
    const fs::path lineFile = m_dir / (std::string("line-") + GetParam().file);
    ASSERT_EQ(bar.ExportChart(barFile), 1);
    ASSERT_EQ(line->ExportChart(lineFile), 1);

    QImageReader barReader(QString::fromStdString(barFile.string()));
    // Both .jpg and .JPEG must give the format name jpeg, so the choice of encoder may not depend
    // on the case of the extension.
    EXPECT_EQ(barReader.format(), QByteArray(GetParam().format));
    const QImage barImage = barReader.read();
    EXPECT_EQ(barImage.size(), QSize(720, 480));
    const QImage lineImage(QString::fromStdString(lineFile.string()));
    EXPECT_EQ(lineImage.size(), QSize(1440, 360));
    // Something was drawn: not a blank white picture.
    int inked = 0;
    for (int y = 0; y < lineImage.height(); y += 2) {
        for (int x = 0; x < lineImage.width(); x += 2) {
            inked += lineImage.pixelColor(x, y).lightness() < 160 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 500);
}

INSTANTIATE_TEST_SUITE_P(Formats, ChartExportFormats,
                         ::testing::Values(ExportCase{"Png", "chart.png", "png"},
                                           ExportCase{"Jpeg", "chart.jpg", "jpeg"},
                                           ExportCase{"UpperCaseJpeg", "chart.JPEG", "jpeg"}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ChartExport, ReportsFailureAndLeavesNoFile) {
    CReportChartsBarCtrl notInitialised;
    EXPECT_EQ(notInitialised.ExportChart(m_dir / "none.png"), 0);
    EXPECT_EQ(notInitialised.CopyChart(), 0);
    EXPECT_FALSE(fs::exists(m_dir / "none.png"));

    const auto line = MakeLine();
    // Three separate causes give 0: an extension that names no picture format, no extension at
    // all, and a folder that does not exist and is not created.
    EXPECT_EQ(line->ExportChart(m_dir / "chart.unknown"), 0);
    EXPECT_EQ(line->ExportChart(m_dir / "no-extension"), 0);
    EXPECT_EQ(line->ExportChart(m_dir / "missing-folder" / "chart.png"), 0);
    EXPECT_TRUE(fs::is_empty(m_dir));
    // The failed exports leave the chart usable, since copying it still succeeds.
    EXPECT_EQ(line->CopyChart(), 1);
}

} // namespace
