#include "TrendFixture.h"

#include "platform/log/testing/LogCapture.h"

#include "analysis/shell/AnalysisMessages.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveBar.h"

#include <gtest/gtest.h>

#include <map>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Panes;
using PanesTest::TrendStudy;
using QEL::VY7::Curve::CKXCurve;

namespace {

std::vector<unsigned> Range(std::initializer_list<std::pair<unsigned, unsigned>> spans) {
    std::vector<unsigned> ids;
    for (auto [from, to] : spans)
        for (unsigned i = from; i <= to; ++i)
            ids.push_back(i);
    return ids;
}

} // namespace

// The default rows of each model; ventilator rows need "Vtlt_RawData", PTT and
// ST need their channels, so a plain recording shows the rest.
TEST(TrendPane, BuildsEachModelsDefaultRowsInWaveIndexOrder) {
    struct Model {
        const char* name;
        unsigned code;
        std::vector<unsigned> rows;
    };
    const Model models[] = {
        {"J8", 0x60001, Range({{0, 8}, {18, 19}, {21, 21}})},
        {"J8 Plus", 0x60002, Range({{0, 8}, {12, 19}, {21, 21}})},
        {"J8 Elite", 0x60003, Range({{0, 10}, {12, 19}, {21, 21}})},
        {"J8 Pro", 0x60004, Range({{0, 19}, {21, 21}})},
        {"RQ-600A", 0x30001, {0, 2, 3, 4, 8, 18}},
        {"RQ-600B/RQ-1000C", 0x30002, Range({{0, 8}, {18, 18}})},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        TrendStudy t;
        t.Record();
        t.UseModelRows(m.code);
        EXPECT_EQ(t.Study().Rows("SELECT WaveIndex FROM TrendInfoTable ORDER BY WaveIndex").size(),
                  m.rows.size());
        // Display order must not follow WaveOrder.
        t.Study().Exec("UPDATE TrendInfoTable SET WaveOrder = 100 - WaveIndex");
        t.Build();
        std::vector<unsigned> expected;
        for (unsigned id : m.rows)
            if (id < 14 || id == 18) // no ECG or pulse wave, no ventilator recording
                expected.push_back(id);
        EXPECT_EQ(t.Ids(), expected);
    }
}

TEST(TrendPane, BackgroundsFromTheSettingsRowElseWhite) {
    TrendStudy t;
    t.Record();
    QEL::VY7::Analysis::AnalysisContext& c = t.Context();
    c.m_db.ExecuteSql(StudyDb::System, "DELETE FROM SysSettingTable", {});
    t.Build();
    EXPECT_EQ(t.Pane().TrendArea().GetBackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(t.Pane().Navigator().GetBackgroundColor(), 0xFFFFFFu);
    c.m_db.ExecuteSql(
        StudyDb::System,
        "INSERT INTO SysSettingTable (SignalWndBkColor, TrendWndBkColor, SleepStageNavigatorWndBkColor, "
        "TrendNavigatorWndBkColor) VALUES (1, 2, 3, 4)",
        {});
    t.Build();
    EXPECT_EQ(t.Pane().TrendArea().GetBackgroundColor(), 2u);
    EXPECT_EQ(t.Pane().Navigator().GetBackgroundColor(), 4u);
}

TEST(TrendPane, AModelWithoutPositionOrSpo2OpensWithoutACrash) {
    for (std::uint32_t only : {19u, 21u, 0u}) {
        TrendStudy t;
        if (only)
            t.Record({ViewTest::SecondValues(only, {2})});
        else
            t.Record({ViewTest::SecondValues(12, {2})});
        t.Build();
        EXPECT_EQ(t.Pane().TrendArea().GetCurveByID(1) != nullptr, only == 19u);
        EXPECT_EQ(t.Pane().TrendArea().GetCurveByID(2) != nullptr, only == 21u);
        EXPECT_NE(t.Pane().TrendArea().GetCurveByID(5), nullptr);
    }
}

TEST(TrendPane, SkipsReservedAndHiddenRowsAndMissingSources) {
    TrendStudy t;
    t.Record({ViewTest::SecondValues(12, {1})}); // neither position 19 nor SpO2 21
    t.Study().Exec("UPDATE TrendInfoTable SET WaveIndex = 20 WHERE WaveIndex = 3");
    t.Study().Exec("UPDATE TrendInfoTable SET ShowFlag = 2 WHERE WaveIndex = 4");
    LogCapture log;
    t.Build();
    const std::vector<unsigned> ids = t.Ids();
    EXPECT_EQ(ids, (std::vector<unsigned>{0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18})) << log.Dump();
    EXPECT_NE(log.Dump().find("Position"), std::string::npos); // the skipped "-" row is logged
    EXPECT_EQ(t.Pane().PositionTrendId(), -1);
}

TEST(TrendPane, VentilatorTrendsOnlyWithTheVentilatorRecording) {
    {
        TrendStudy t;
        t.Record();
        t.Context().m_nVtltDataView = 1;
        t.Build(); // no Vtlt_RawData folder
        const auto ids = t.Ids();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 19u) + std::count(ids.begin(), ids.end(), 21u), 0);
        EXPECT_EQ(t.Boxes(), std::vector<std::string>{"ANALYSIS_OPEN_WAVE_DATA_FAILED"});
    }
    {
        TrendStudy t;
        t.Record();
        t.Study().RecordVentilator(0, 120,
                                   {ViewTest::SecondValues(66, {40}), ViewTest::SecondValues(67, {80})});
        t.Context().m_nVtltDataView = 1;
        t.Build();
        CKXCurve* press = t.Pane().TrendArea().GetCurveByID(19);
        CKXCurve* leak = t.Pane().TrendArea().GetCurveByID(21);
        ASSERT_TRUE(press && leak);
        EXPECT_EQ(press->GetMainTitleText(), "Vtlt Press");
        EXPECT_EQ(press->GetVAxisTitleMin(), 40);
        EXPECT_EQ(press->GetVAxisTitleMax(), 300);
        EXPECT_DOUBLE_EQ(press->GetValueRatio(), 0.1);
        EXPECT_EQ(leak->GetMainTitleText(), "Vtlt Leak");
        EXPECT_EQ(leak->GetSubTitleText(), "50.000LPM");
        EXPECT_EQ(leak->GetVAxisTitleMin(), -10);
        EXPECT_EQ(leak->GetVAxisTitleMax(), 302);
        EXPECT_EQ(press->GetPointCount(), 118); // seconds 2-118 and the closing point
    }
    {
        // A ventilator that joined 40 s into the night for 30 s: its seconds
        // where the computer's clock puts them, a leak below zero kept.
        TrendStudy t;
        t.Record();
        t.Study().RecordVentilator(0, 30,
                                   {ViewTest::SecondValues(66, {static_cast<std::uint16_t>(-2), 30}),
                                    ViewTest::SecondValues(67, {80})},
                                   40);
        t.Context().m_nVtltDataView = 1;
        t.Build();
        CKXCurve* press = t.Pane().TrendArea().GetCurveByID(19);
        CKXCurve* leak = t.Pane().TrendArea().GetCurveByID(21);
        ASSERT_TRUE(press && leak);
        // Its seconds 0-28 (a recording's last second is never read) and the closing point.
        ASSERT_EQ(press->GetPointCount(), 30);
        EXPECT_EQ(press->GetPoints().front().GetHAxisValue(), t.Pane().Span().time.DeviceToX(40000));
        EXPECT_EQ(press->GetPoints().back().GetHAxisValue(), t.Pane().Span().time.DeviceToX(69000));
        EXPECT_EQ(press->GetPoints().front().GetVAxisValue(), 80);
        EXPECT_EQ(leak->GetPoints().front().GetVAxisValue(), -2);
        EXPECT_EQ(leak->GetPoints()[1].GetVAxisValue(), 30);
    }
}

TEST(TrendPane, Spo2AbovehundredLeavesAGap) {
    TrendStudy t;
    std::vector<std::uint16_t> spo2(20, 95);
    spo2[5] = 101;
    spo2[6] = 100;
    spo2[10] = 120;
    t.Record({ViewTest::SecondValues(21, spo2)});
    t.KeepRows({2});
    t.Build();
    CKXCurve* curve = t.Pane().TrendArea().GetCurveByID(2);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetVAxisTitleMin(), 70);
    EXPECT_EQ(curve->GetVAxisTitleMax(), 100);
    std::map<int, std::pair<int, int>> at; // x -> (value, connect)
    for (const auto& p : curve->GetPoints())
        at[p.GetHAxisValue()] = {p.GetVAxisValue(), p.IsContinuous()};
    // Index starts at device second 0: second s is drawn at s*1000 - 2000.
    EXPECT_EQ(at.count(3000), 0u);                         // 101 dropped
    EXPECT_EQ(at.at(4000), (std::pair<int, int>{100, 0})); // 100 drawn, starts a segment
    EXPECT_EQ(at.at(5000), (std::pair<int, int>{95, 1}));
    EXPECT_EQ(at.count(8000), 0u);
    EXPECT_EQ(at.at(9000).second, 0);
}

TEST(TrendPane, PositionStepsUnsureAndHoles) {
    TrendStudy t;
    // Seconds 0-9 stored, then a 3-s hole, then 13-19.
    t.Study().Record(0, 10, {ViewTest::SecondValues(19, {2, 2, 2, 3, 3, 4, 4, 4, 6, 4})});
    t.KeepRows({1});
    t.Build();
    CKXCurve* curve = t.Pane().TrendArea().GetCurveByID(1);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(t.Pane().PositionTrendId(), 1);
    for (const auto& p : curve->GetPoints())
        EXPECT_TRUE(p.GetVAxisValue() == 0 || p.GetVAxisValue() == 2 || p.GetVAxisValue() == 4)
            << p.GetHAxisValue() << " " << p.GetVAxisValue(); // 3 and 6 drawn as unsure
}

TEST(TrendPane, PositionHoleStartsANewSegment) {
    TrendStudy t;
    // Device seconds 2..6, then 9..12: three seconds apart.
    t.RecordSeconds({2, 3, 4, 5, 6, 9, 10, 11, 12}, 19, {2, 2, 2, 2, 2, 4, 4, 4, 4});
    t.KeepRows({1});
    t.Build();
    CKXCurve* curve = t.Pane().TrendArea().GetCurveByID(1);
    ASSERT_NE(curve, nullptr);
    std::vector<std::string> points;
    for (const auto& p : curve->GetPoints())
        points.push_back(std::to_string(p.GetHAxisValue()) + ":" + std::to_string(p.GetVAxisValue()) + ":" +
                         std::to_string(p.IsContinuous()));
    // Second 2 follows the start (tp = first) closely, a step from 0; second 9
    // is 3 s after 6 and starts a new segment. The level curve keeps only the
    // ends of a run.
    const std::vector<std::string> expected = {"0:0:1", "0:2:1", "4000:2:1", "7000:4:0", "9000:4:1"};
    EXPECT_EQ(points, expected);
}

TEST(TrendPane, CountBarsLieAtTheSamePlaceAfterCreationAndReload) {
    TrendStudy t;
    t.Record();
    t.KeepRows({0, 4, 5, 6, 7, 8, 18});
    auto event = [&](int epoch, int type, int sub) {
        t.Study().Exec("INSERT INTO EventsLogTable (EventsLog_FrameIndex, EventsLog_EventTypeNum, "
                       "EventsLog_EventSubtypeNum, EventsLog_MarkerType) VALUES (" +
                       std::to_string(epoch) + "," + std::to_string(type) + "," + std::to_string(sub) +
                       ",0)");
    };
    for (int i = 0; i < 3; ++i)
        event(1, 5, 1);
    for (int i = 0; i < 9; ++i)
        event(2, 5, 1);
    for (int i = 0; i < 12; ++i)
        event(3, 5, 1);
    t.Build();
    CKXCurve* osa = t.Pane().TrendArea().GetCurveByID(5);
    ASSERT_NE(osa, nullptr);
    auto bars = [](const CKXCurve& c) {
        std::vector<std::pair<int, int>> out;
        for (const auto& p : c.GetPoints())
            out.emplace_back(p.GetHAxisValue(), p.GetVAxisValue());
        return out;
    };
    const std::vector<std::pair<int, int>> expected = {{28000, 3}, {58000, 9}, {88000, 12}};
    EXPECT_EQ(bars(*osa), expected);
    EXPECT_EQ(osa->GetVAxisTitleMax(), 14);
    auto* bar = dynamic_cast<QEL::VY7::Curve::CKXCurveBar*>(osa);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetBarColor(), 0x00FF00u); // drawn as green bars, one pixel wide
    EXPECT_EQ(bar->GetBarWidth(), 1);

    event(4, 5, 1);
    event(1, 5, 2);
    t.Pane().OnMessage(UWM_TREND_EVENTS_CHANGED, 5, 1);
    auto after = expected;
    after.emplace_back(30000 * 4 - 2000, 1);
    EXPECT_EQ(bars(*osa), after);
    EXPECT_EQ(bars(*t.Pane().TrendArea().GetCurveByID(6)), (std::vector<std::pair<int, int>>{{28000, 1}}));

    // Stages: the same epoch places at creation and after a reload.
    t.Study().Exec(
        "INSERT INTO SleepStageLogTable (SleepLog_ConfirmedFlag, SleepLog_FrameIndex, SleepLog_SleepStage, "
        "SleepLog_MarkerType) VALUES (1, 2, 3, 0)");
    t.Pane().OnMessage(UWM_TREND_STAGES_CHANGED, 0, 0);
    const auto& stages = t.Pane().TrendArea().GetStages();
    bool placed = false;
    for (const auto& s : stages)
        placed = placed || (s.GetTime() == 28000 && s.GetStage() == 0x203);
    EXPECT_TRUE(placed); // epoch 2 starts where epoch 1's bar stands
}

TEST(TrendPane, HideStoresShowFlagTwoOnlyForLParamTwo) {
    TrendStudy t;
    t.Record();
    t.Build();
    t.Pane().OnMessage(UWM_TREND_HIDE_CURVE, 4, 1);
    EXPECT_EQ(t.Study().Rows("SELECT ShowFlag FROM TrendInfoTable WHERE WaveIndex = 4"),
              std::vector<std::string>{"1"});
    t.Pane().OnMessage(UWM_TREND_HIDE_CURVE, 4, 2);
    EXPECT_EQ(t.Study().Rows("SELECT ShowFlag FROM TrendInfoTable WHERE WaveIndex = 4"),
              std::vector<std::string>{"2"});
    // Reopened, the snore trend is absent and its update changes nothing.
    t.Build();
    EXPECT_EQ(t.Pane().TrendArea().GetCurveByID(4), nullptr);
    t.Pane().OnMessage(UWM_TREND_UPDATE_SNORE, 0, 0);
    EXPECT_EQ(t.Pane().TrendArea().GetCurveByID(4), nullptr);
}

TEST(TrendPane, HideCommandActsOnTheLastRightClickedTrend) {
    TrendStudy t;
    t.Record();
    t.Build();
    t.Pane().OnCommand(CTrendPane::kCommandHideAndStore); // nothing right-clicked yet
    EXPECT_EQ(t.Study().Rows("SELECT COUNT(*) FROM TrendInfoTable WHERE ShowFlag = 2"),
              std::vector<std::string>{"0"});
    t.Pane().Handler().ContextMenuOnCurve(t.Pane().TrendArea().GetCurveByID(6), {}, 0);
    t.Pane().OnCommand(CTrendPane::kCommandHideAndStore);
    EXPECT_EQ(t.Study().Rows("SELECT WaveIndex FROM TrendInfoTable WHERE ShowFlag = 2"),
              std::vector<std::string>{"6"});
    EXPECT_FALSE(t.Pane().TrendArea().GetCurveByID(6)->IsVisible());
}

TEST(TrendPane, NavigatorColoursAndLine) {
    TrendStudy t;
    t.Record();
    t.Build();
    auto& area = t.Pane().TrendArea();
    t.Pane().OnMessage(UWM_TREND_NAVIGATOR_CHANGED, 5000, 5000);
    EXPECT_EQ(area.GetHAxisMin(), 0);
    t.Pane().OnMessage(UWM_TREND_NAVIGATOR_CHANGED, 5000, 60000);
    EXPECT_EQ(area.GetHAxisMin(), 5000);
    EXPECT_EQ(area.GetHAxisMax(), 60000);
    t.Pane().OnMessage(UWM_TREND_BKCOLOR, 0, 0x123456);
    EXPECT_EQ(area.GetBackgroundColor(), 0x123456u);
    t.Pane().OnMessage(UWM_TREND_NAVIGATOR_BKCOLOR, 0, 0x654321);
    EXPECT_EQ(t.Pane().Navigator().GetBackgroundColor(), 0x654321u);
}

TEST(TrendPane, NoRecordingGivesEmptyTrendsOverTheAnalysisLength) {
    TrendStudy t; // nothing recorded
    t.Context().m_nDurationSeconds = 600;
    LogCapture log;
    t.Build();
    EXPECT_FALSE(t.Pane().HasDeviceTimes());
    EXPECT_EQ(t.Pane().TrendArea().GetHAxisMax(), 600000);
    EXPECT_EQ(t.Boxes(), std::vector<std::string>{"ANALYSIS_OPEN_WAVE_DATA_FAILED"});
    EXPECT_NE(log.Dump().find("no device times"), std::string::npos);
    EXPECT_NE(t.Pane().TrendArea().GetCurveByID(0), nullptr); // the stages still show
}
