#include "TrendFixture.h"

#include "platform/log/testing/LogCapture.h"

#include "analysis/shell/AnalysisMessages.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Panes;
using PanesTest::TrendStudy;
namespace fs = std::filesystem;

namespace {

std::set<std::string> Files(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

const std::set<std::string> kDiagnostic = {
    "SleepStage.bmp", "Position.bmp", "SpO2.bmp",        "SpO2Event.bmp",   "Snore.bmp",
    "OSA.bmp",        "CSA.bmp",      "MSA.bmp",         "HYP.bmp",         "Arousal.bmp",
    "LeftLeg.bmp",    "RightLeg.bmp", "Tachycardia.bmp", "Bradycardia.bmp", "APN.bmp"};

} // namespace

TEST(TrendPictures, OnePictureOfEachShownTrendAndNoVentilatorWithoutTheFlag) {
    TrendStudy t;
    t.Record();
    t.Study().RecordVentilator(0, 120, {ViewTest::SecondValues(66, {40}), ViewTest::SecondValues(67, {80})});
    t.Context().m_nVtltDataView = 1;
    t.Build();
    ASSERT_NE(t.Pane().TrendArea().GetCurveByID(19), nullptr);
    const fs::path folder = t.Tmp() / "TrendGraphCatche";
    for (unsigned long long wParam : {0ull, 0x10000ull}) {
        EXPECT_EQ(t.Pane().OnMessage(WM_SAVE_TREND_GRAPHS, wParam, 0), 0);
        EXPECT_EQ(Files(folder), kDiagnostic) << std::hex << wParam;
    }
    for (const std::string& name : kDiagnostic) {
        QImage image(QString::fromStdString((folder / name).string()), "BMP");
        EXPECT_EQ(image.width(), 1000) << name;
        EXPECT_EQ(image.height(), 120) << name;
    }
    EXPECT_EQ(t.Pane().OnMessage(WM_SAVE_TREND_GRAPHS, 1, 0), 0);
    auto titration = kDiagnostic;
    titration.insert({"Vtlt Press.bmp", "Vtlt Leak.bmp"});
    EXPECT_EQ(Files(folder), titration);
}

TEST(TrendPictures, AHiddenTrendLeavesNoPictureEvenAfterAnEarlierOne) {
    TrendStudy t;
    t.Record();
    t.Build();
    const fs::path folder = t.Tmp() / "TrendGraphCatche";
    ASSERT_EQ(t.Pane().OnMessage(WM_SAVE_TREND_GRAPHS, 0, 0), 0);
    ASSERT_TRUE(fs::exists(folder / "Snore.bmp"));
    std::ofstream(folder / "stale.bmp") << "old";
    fs::create_directories(folder / "sub");
    t.Pane().OnMessage(UWM_TREND_HIDE_CURVE, 4, 2);
    t.Build();
    ASSERT_EQ(t.Pane().OnMessage(WM_SAVE_TREND_GRAPHS, 0, 0), 0);
    EXPECT_FALSE(fs::exists(folder / "Snore.bmp"));
    EXPECT_FALSE(fs::exists(folder / "stale.bmp"));
    EXPECT_FALSE(fs::exists(folder / "sub"));
    EXPECT_TRUE(fs::exists(folder / "OSA.bmp"));
}

TEST(TrendPictures, LabelsAreWrittenInsideTheFolderUnderTheirNewName) {
    TrendStudy t;
    t.Record();
    t.KeepRows({4, 5});
    t.Study().Exec("UPDATE TrendInfoTable SET WaveLabel = '../x' WHERE WaveIndex = 4");
    t.Study().Exec("UPDATE TrendInfoTable SET WaveLabel = 'Obstructive' WHERE WaveIndex = 5");
    t.Build();
    const fs::path folder = t.Tmp() / "TrendGraphCatche";
    ASSERT_EQ(t.Pane().OnMessage(WM_SAVE_TREND_GRAPHS, 0, 0), 0);
    EXPECT_EQ(Files(folder), (std::set<std::string>{"___x.bmp", "Obstructive.bmp"}));
    EXPECT_FALSE(fs::exists(t.Tmp() / "x.bmp"));
}

TEST(TrendPictures, AFolderThatCannotBePreparedFailsTheRequest) {
    TrendStudy t;
    t.Record();
    t.Build();
    fs::create_directories(t.Tmp());
    std::ofstream(t.Tmp() / "TrendGraphCatche") << "a file where the folder belongs";
    LogCapture log;
    EXPECT_EQ(t.Pane().OnMessage(WM_SAVE_TREND_GRAPHS, 0, 0), -1);
    EXPECT_FALSE(t.Pane().LastPictures().ok);
    EXPECT_TRUE(t.Pane().LastPictures().written.empty());
    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 1) << log.Dump();

    // A link in place of the folder is refused, not followed.
    fs::remove(t.Tmp() / "TrendGraphCatche");
    fs::create_directories(t.Tmp() / "elsewhere");
    std::ofstream(t.Tmp() / "elsewhere" / "keep.txt") << "keep";
    fs::create_directory_symlink(t.Tmp() / "elsewhere", t.Tmp() / "TrendGraphCatche");
    EXPECT_EQ(t.Pane().OnMessage(WM_SAVE_TREND_GRAPHS, 0, 0), -1);
    EXPECT_TRUE(fs::exists(t.Tmp() / "elsewhere" / "keep.txt"));
}
