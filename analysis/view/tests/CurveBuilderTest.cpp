// The curve builders: scales, curve kinds, titles, default events and the
// samples of the first window for each channel kind.

#include "platform/log/testing/LogCapture.h"
#include "ViewFixture.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/view/CCurveBuilders.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveDiscrete.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <cmath>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;
using ViewTest::PointTexts;
using ViewTest::Row;

namespace {

// Builds curves from stored channel rows and recorded samples, then checks their axis range, kind,
// titles, events and points. The usual path is Build: it stores one row, reads it back from the
// analysis database, passes it to CCurveBuilders and looks the curve up by the row's index.
// Samples and analysed event types have to be in place before that call, since the builder reads
// them while it makes the curve. Tests that vary the device model or the ventilator row set up
// their own study and call the builders directly.
class CollectingSink : public CIStudyMessageSink {
public:
    // Joins subject and key without a separator, so a message with no subject is recorded as its
    // bare key. The immediate Ok lets the builder carry on.
    StudyMessageAnswer Ask(const StudyMessage& message) override {
        texts.push_back(message.subject + message.textKey);
        return StudyMessageAnswer::Ok;
    }
    std::vector<std::string> texts;
};

class CurveBuilderTest : public testing::Test {
protected:
    // Empties both event tables, so that a curve's default event type and its events come just
    // from what a test inserts.
    void SetUp() override {
        m_study.Exec("DELETE FROM EventTypeNumberToWaveNumberTable");
        m_study.Exec("DELETE FROM EventsLogTable");
    }
    // Makes the channel the analysed one for an event type. The last value, 1, is the flag for
    // that; the builders take a curve's default event type from such a row.
    void Analysed(int eventType, int code) {
        m_study.Exec("INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('E', " +
                     std::to_string(eventType) + ", 'W', " + std::to_string(code) + ", 1, 0, 1, 0, 1)");
    }
    // Returns null when the builder adds no curve. The curve is found by the row's index, not by
    // its channel number. The row count uses EXPECT because a failed ASSERT returns without a
    // value, which a function returning a pointer cannot do.
    CKXCurve* Build(const Row& row, int startMs = 2000, int endMs = 32000) {
        m_study.SetChannels({row});
        std::vector<ChannelInfoRow> rows;
        m_study.Context().m_db.OpenAnalysisDb(m_study.Files().AnalysisFolder());
        m_study.Context().m_db.SelectChannelInfo("SELECT * FROM ChannelInfoTable", {}, rows);
        EXPECT_EQ(rows.size(), 1u);
        CCurveBuilders builders(m_study.Sources(30), &m_sink);
        builders.AddCurveByKind(rows.front(), startMs, endMs);
        return m_study.Container().GetCurveByID(static_cast<unsigned>(row.index));
    }

    ViewTest::ViewStudy m_study;
    CollectingSink m_sink;
};

TEST_F(CurveBuilderTest, Spo2ScaleComesFromTheZoomBytesAndItsEventsFromTheAnalysedType) {
    // The recording starts at second 2, so the four values belong to 2000, 3000, 4000 and 5000 ms.
    m_study.Record(2, 10, {ViewTest::SecondValues(21, {98, 101, 97, 96})});
    Analysed(4, 21);
    Row spo2;
    spo2.number = 21;
    spo2.index = 5;
    spo2.rate = 1;
    // 25670 is 100 * 256 + 70: the high byte gives the upper end 100 and the low byte the lower
    // end 70.
    spo2.zoom = "25670";
    spo2.unit = "%";
    LogCapture log;
    CKXCurve* curve = Build(spo2, 2000, 5000);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetVAxisTitleMin(), 70);
    EXPECT_EQ(curve->GetVAxisTitleMax(), 100);
    EXPECT_EQ(curve->GetSubTitleText(), "%");
    EXPECT_EQ(curve->GetDefaultEventType(), (4u << 8) | 1u);
    // Point times count from the window's start at 2000 ms, while the log names the time in the
    // recording. The 101 at 3000 ms would be the point at 1000 and is left out; 97 follows at 2000
    // and 96 at 3000, and the last point shows 96 again.
    EXPECT_EQ(PointTexts(*curve),
              (std::vector<std::string>{"0:98:1", "2000:97:0", "3000:96:1", "4000:96:1"}));
    EXPECT_NE(log.Dump().find("Abnormal SPO2 Value：101, Occur：3000 ms   Solution: Not Display."),
              std::string::npos);
}

// Without a row from Analysed the builder still adds the curve, but it draws no samples and
// reports the missing default event type through the sink.
TEST_F(CurveBuilderTest, Spo2WithoutAnalysedTypeStaysEmptyAndTellsTheUser) {
    m_study.Record(2, 10, {ViewTest::SecondValues(21, {98})});
    Row spo2;
    spo2.number = 21;
    spo2.index = 5;
    spo2.rate = 1;
    spo2.zoom = "25670";
    CKXCurve* curve = Build(spo2);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetPointCount(), 0);
    EXPECT_EQ(m_sink.texts, std::vector<std::string>{"ANALYSIS_SPO2_WAVE_HAS_NO_DEFAULT_EVENT_TYPE"});
}

TEST_F(CurveBuilderTest, EcgAtWaveIndexTenGetsTheBeatTagCurveAndItsScaleText) {
    m_study.Record(0, 40, {{4882, 250, [](int, int) { return std::uint16_t{32768}; }}});
    Row ecg;
    ecg.number = 4882;
    // The index matters here, not just the channel number: it is what gives this curve the type
    // TypeHeart.
    ecg.index = 10;
    ecg.sensitivity = 1600;
    ecg.unit = "mV";
    CKXCurve* curve = Build(ecg);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetType(), CKXCurve::TypeHeart);
    // Sensitivity 1600 is shown as thousandths of the unit with three decimals.
    EXPECT_EQ(curve->GetSubTitleText(), "1.600mV");
    // Thirty seconds at 250 Hz are 7500 samples, plus one because the sample at the window's end
    // is drawn too.
    EXPECT_EQ(curve->GetPointCount(), 30 * 250 + 1);
    EXPECT_EQ(curve->IsAddEventEnabled(CKXCurve::EventGroup0), 0) << "no analysed event type";
}

TEST_F(CurveBuilderTest, ScaleCentresOnTheModelsBaseValueOrTheWindowsMean) {
    // The half range is sensitivity divided by twice k: 150 / (2 * 1) gives 75, and 1 / (2 * 2)
    // gives 0.25. A half range that truncates to 0 is widened by one on each side, so the axis
    // never collapses to a single value in that case.
    struct Case {
        const char* model;
        bool recorded;
        int autoAdjust;
        double sensitivity;
        double k;
        int lower;
        int upper;
    } cases[] = {
        // A J8 channel without samples: 32768 whatever the stored value.
        {"J8 Pro", false, 1, 150, 1, 32768 - 75, 32768 + 75},
        // With samples and AutoAdjust the window's mean (1000 + 0..249 gives 1124).
        {"J8 Pro", true, 1, 150, 1, 1124 - 75, 1124 + 75},
        // Without AutoAdjust the stored BaseValue (the row's 32768).
        {"RQ-600A", true, 0, 150, 1, 32768 - 75, 32768 + 75},
        // Half range 0.25 truncates to 0: centre - 1 and centre + 1.
        {"J8 Pro", true, 0, 1, 2, 32767, 32769},
    };
    for (const Case& c : cases) {
        // Each case gets its own study, because the recording, the model and the stored row all
        // differ between cases.
        ViewTest::ViewStudy study;
        if (c.recorded)
            study.Record(0, 40,
                         {{770, 250, [](int, int k) { return static_cast<std::uint16_t>(1000 + k); }}});
        else
            study.Record(0, 40, {{1282, 250, [](int, int) { return std::uint16_t{5}; }}});
        study.Context().m_strDeviceModel = c.model;
        Row eeg;
        eeg.autoAdjust = c.autoAdjust;
        eeg.sensitivity = c.sensitivity;
        eeg.k = c.k;
        study.SetChannels({eeg});
        std::vector<ChannelInfoRow> rows;
        study.Context().m_db.OpenAnalysisDb(study.Files().AnalysisFolder());
        study.Context().m_db.SelectChannelInfo("SELECT * FROM ChannelInfoTable", {}, rows);
        ASSERT_EQ(rows.size(), 1u);
        // Calls the common builder directly, without the choice by channel kind that Build goes
        // through. The null sink means that no message can be collected here.
        CCurveBuilders(study.Sources(30), nullptr).AddCurveCommon(rows.front(), 2000, 32000);
        CKXCurve* curve = study.Container().GetCurveByID(0);
        ASSERT_NE(curve, nullptr) << c.model;
        EXPECT_EQ(curve->GetVAxisTitleMin(), c.lower) << c.model << " " << c.autoAdjust;
        EXPECT_EQ(curve->GetVAxisTitleMax(), c.upper) << c.model << " " << c.autoAdjust;
    }
}

// The arguments are start second, channel, length in seconds and the AutoAdjust flag. On the J8
// model the flag chooses between the fixed 32768 and the window's mean, with 32768 again when
// there are no samples. RQ-600A gives the mean even with the flag at 0, and 0 without samples; an
// unknown model gives 0.
TEST_F(CurveBuilderTest, BaseValueRuleByModel) {
    m_study.Record(0, 40, {{770, 250, [](int, int) { return std::uint16_t{2000}; }}});
    CCurveBuilders builders(m_study.Sources(30), nullptr);
    EXPECT_EQ(builders.GetChannelBaseValue(2, 770, 30, 0), 32768);
    EXPECT_EQ(builders.GetChannelBaseValue(2, 770, 30, 1), 2000);
    EXPECT_EQ(builders.GetChannelBaseValue(2, 1282, 30, 1), 32768) << "no samples in a J8 recording";
    m_study.Context().m_strDeviceModel = "RQ-600A";
    // This differs from the RQ-600A case of the scale test, where AutoAdjust is off as well but
    // the curve is centred on the row's stored BaseValue.
    EXPECT_EQ(builders.GetChannelBaseValue(2, 770, 30, 0), 2000);
    EXPECT_EQ(builders.GetChannelBaseValue(2, 1282, 30, 0), 0);
    m_study.Context().m_strDeviceModel = "Other";
    EXPECT_EQ(builders.GetChannelBaseValue(2, 770, 30, 0), 0);
}

TEST_F(CurveBuilderTest, NoCurveForAZeroGain) {
    m_study.Record(0, 40, {{770, 250, [](int, int) { return std::uint16_t{2000}; }}});
    Row eeg;
    // The axis range is divided by this gain, so a value below the threshold named in the log
    // cannot produce a scale. The builder adds no curve and Build finds nothing under the index.
    eeg.k = 0;
    LogCapture log;
    EXPECT_EQ(Build(eeg), nullptr);
    EXPECT_NE(log.Dump().find("AddedWaveInfo.fK<0.00000001,Current channel wavenumber is 770."),
              std::string::npos);
}

TEST_F(CurveBuilderTest, PositionLevelsAndOutliers) {
    // The scale has levels 0, 1, 2, 4 and 5, with 0 as the unsure one. 3, 6 and 9 are not among
    // them and fall back to 0, yet 9 alone is logged.
    m_study.Record(2, 10, {ViewTest::SecondValues(19, {3, 6, 9, 4, 4})});
    Row position;
    position.number = 19;
    position.index = 6;
    position.rate = 1;
    LogCapture log;
    CKXCurve* curve = Build(position, 2000, 5000);
    // The cast also yields null for a null curve, so the next check covers both a missing curve
    // and one of the wrong kind.
    auto* discrete = dynamic_cast<QEL::VY7::Curve::CKXCurveDiscrete*>(curve);
    ASSERT_NE(discrete, nullptr);
    std::vector<int> levels;
    for (const auto& scale : discrete->GetScales())
        levels.push_back(scale.value);
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 4, 5}));
    // 3, 6 and 9 on the unsure level, then 4 (the level curve draws the step at 3000).
    EXPECT_EQ(PointTexts(*curve), (std::vector<std::string>{"0:0:1", "2000:0:1", "3000:0:1", "3000:4:1"}));
    EXPECT_EQ(log.Count(log4cplus::INFO_LOG_LEVEL), 1) << "only 9 is logged";
    EXPECT_EQ(curve->IsAddEventEnabled(CKXCurve::EventGroup0), 0);
}

TEST_F(CurveBuilderTest, BadDataEventsAndTheLegDefaultEvent) {
    m_study.Record(0, 40, {{3856, 250, [](int, int) { return std::uint16_t{32768}; }}});
    Analysed(8, 3856);
    // Event type 1 with subtype 3 on the leg's own channel. It lands in group 1 as 0x103, type in
    // the high byte and subtype in the low one, and ends at 5000 + 2500.
    m_study.Exec("INSERT INTO EventsLogTable (ID, EventsLog_ConfirmedFlag, EventsLog_FrameIndex, "
                 "EventsLog_EventSubtypeNum, StartTime, Duration, Detail, EventsLog_MarkerType, "
                 "EventsLog_EventTypeNum, "
                 "EventsLog_WaveNumber) VALUES (41, 1, 1, 3, 5000, 2500, '', 0, 1, 3856)");
    Row leg;
    leg.number = 3856;
    leg.index = 25;
    CKXCurve* curve = Build(leg);
    ASSERT_NE(curve, nullptr);
    // The row inserted by Analysed names just type 8; subtype 2 is the leg curve's own default.
    EXPECT_EQ(curve->GetDefaultEventType(), (8u << 8) | 2u);
    const auto& bad = curve->GetEvents(CKXCurve::EventGroup1);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad.front().GetType(), 0x103u);
    EXPECT_EQ(bad.front().GetStart(), 5000);
    EXPECT_EQ(bad.front().GetEnd(), 7500);
}

// The ventilator's rows: 25 Hz, signed, in steps of 0.1 of the unit.
struct VentilatorRowCase {
    const char* name;
    int code;
    // For the flow this is a zoom factor, for the pressure the two packed limits: 7684 is 30 * 256
    // + 4, which gives 40 to 300 in steps of 0.1.
    const char* zoom;
    double sensitivity;
    // An older flow row stores 532 here, yet its curve must still be centred on 0.
    int baseValue;
    int lower; // the row's range
    int upper;
};

class VentilatorRowTest : public testing::TestWithParam<VentilatorRowCase> {};

// A titration's breaths drawn by the view's builders, with the row the
// analysis holds, today's or one stored while the flow was read unsigned: the
// row is where its curve is.
TEST_P(VentilatorRowTest, TheCurveLiesInsideItsRow) {
    const VentilatorRowCase& c = GetParam();
    ViewTest::ViewStudy study;
    study.Record(0, 60, {{770, 250, [](int, int) { return std::uint16_t{32768}; }}});
    // A breath every 4 s: flow +-30 L/min, 8 cmH2O swinging by 0.5 with it.
    const auto breath = [](int s, int k) { return std::sin(2 * 3.14159265358979 * (s + k / 25.0) / 4.0); };
    // Values are stored as 16-bit patterns. Breathing out at -30 L/min is -300 steps, stored as
    // 65236; the builder has to read it back as signed or the point would lie far above the row.
    // The pressure runs from 75 to 85 steps and stays positive.
    study.RecordVentilator(
        0, 40,
        {{65, 25,
          [&](int s, int k) {
              return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(300 * breath(s, k))));
          }},
         {67, 25,
          [&](int s, int k) { return static_cast<std::uint16_t>(std::lround(80 + 5 * breath(s, k))); }}});
    study.Context().m_nVtltDataView = 1;
    Row row;
    row.name = c.code == 65 ? "Vtlt Flow" : "Vtlt Press";
    row.number = c.code;
    row.index = 20;
    row.rate = 25;
    row.unit = c.code == 65 ? "LPM" : "cmH2O";
    row.zoom = c.zoom;
    row.lowPass = "-";
    row.highPass = "-";
    row.sensitivity = c.sensitivity;
    row.baseValue = c.baseValue;
    study.SetChannels({row});
    std::vector<ChannelInfoRow> rows;
    study.Context().m_db.OpenAnalysisDb(study.Files().AnalysisFolder());
    study.Context().m_db.SelectChannelInfo("SELECT * FROM ChannelInfoTable", {}, rows);
    ASSERT_EQ(rows.size(), 1u);
    CCurveBuilders(study.Sources(30), nullptr).AddCurveByKind(rows.front(), 2000, 32000);
    CKXCurve* curve = study.Container().GetCurveByID(20);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetVAxisTitleMin(), c.lower);
    EXPECT_EQ(curve->GetVAxisTitleMax(), c.upper);
    // The pressure's builder draws a value a second, the flow's every sample.
    ASSERT_GT(curve->GetPointCount(), c.code == 65 ? 25 * 29 : 29);
    int inside = 0;
    // Starts at 0, so it goes negative only if a point does.
    int lowest = 0;
    for (const auto& point : curve->GetPoints()) {
        inside += point.GetVAxisValue() >= c.lower && point.GetVAxisValue() <= c.upper;
        lowest = std::min(lowest, point.GetVAxisValue());
    }
    // Up to one point in a hundred may lie outside the row. Multiplying both sides keeps the
    // comparison in integers: of 750 points at least 743 must be inside.
    EXPECT_GE(inside * 100, curve->GetPointCount() * 99) << inside << " of " << curve->GetPointCount();
    // The flow's troughs reach -300, so a lowest point under -250 shows the samples were read as
    // signed and not cut off at zero.
    if (c.code == 65) {
        EXPECT_LT(lowest, -250) << "breathing out is drawn below zero";
    }
}

// The older flow rows must give the range of today's: sensitivity 200 around 532 would be 432 to
// 632, but -600 to 600 is expected. With zoom 1.5 the half range is 600 / 1.5 = 400. The case
// names become test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    CurveBuilder, VentilatorRowTest,
    testing::Values(VentilatorRowCase{"TodaysFlowRow", 65, "1", 1200, 0, -600, 600},
                    VentilatorRowCase{"FlowRowOfAnOlderAnalysis", 65, "1", 200, 532, -600, 600},
                    VentilatorRowCase{"ZoomedFlowRowOfAnOlderAnalysis", 65, "1.5", 133.333, 532, -400, 400},
                    VentilatorRowCase{"PressureRow", 67, "7684", -1, 168, 40, 300}),
    [](const testing::TestParamInfo<VentilatorRowCase>& info) { return std::string(info.param.name); });

} // namespace
