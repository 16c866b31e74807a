// The display filter chain: delays and lead-ins per channel setting, the
// refusals, and the reduction of a page to the extremes of each column.

#include "platform/log/testing/LogCapture.h"
#include "ViewFixture.h"

#include "analysis/view/CViewFilters.h"
#include "analysis/view/CWaveFill.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;

namespace {

struct ChainCase {
    const char* name;
    int rate;
    bool notch;
    int notchFrequency;
    const char* highPass;
    const char* lowPass;
    int delay;
    int leadMs;
    bool usable;
    int notchOn;
    int bandOn;
    int fatalEntries;
};

class ChainPlanTest : public testing::TestWithParam<ChainCase> {};

TEST_P(ChainPlanTest, DelayLeadInAndStagesFollowTheChannelSettings) {
    const ChainCase& c = GetParam();
    LogCapture log;
    CDataHandler handler;
    const ChainPlan plan = PrepareChain(handler, c.rate, c.highPass, c.lowPass, c.notch, c.notchFrequency);
    EXPECT_EQ(plan.delay, c.delay);
    EXPECT_EQ(plan.leadMs, c.leadMs);
    EXPECT_EQ(plan.usable, c.usable);
    EXPECT_EQ(handler.m_notchOn, c.notchOn);
    EXPECT_EQ(handler.m_bandOn, c.bandOn);
    EXPECT_EQ(log.Count(log4cplus::FATAL_LOG_LEVEL), c.fatalEntries) << log.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChainPlanTest,
    testing::Values(ChainCase{"Eeg250NotchAndBand", 250, true, 50, "0.3", "35", 172, 1000, true, 1, 1, 0},
                    ChainCase{"Eeg250Notch60", 250, true, 60, "-", "-", 71, 1000, true, 1, 0, 0},
                    ChainCase{"Slow50NotchAndBand", 50, true, 50, "0.1", "15", 96, 2000, true, 1, 1, 0},
                    ChainCase{"Slow25WithNotchRefused", 25, true, 50, "0.1", "5", 71, 3000, false, 1, 0, 1},
                    ChainCase{"Unknown500OnlyNotch", 500, true, 50, "0.3", "35", 71, 1000, true, 1, 0, 1},
                    ChainCase{"UnknownNotchOnlyBand", 250, true, 55, "0.3", "35", 101, 1000, true, 0, 1, 1},
                    ChainCase{"LowPassOnly", 250, false, 50, "-", "35", 101, 1000, true, 0, 1, 0},
                    ChainCase{"HighPassOnly", 250, false, 50, "10", "-", 101, 1000, true, 0, 1, 0},
                    ChainCase{"BothMinusOneNoBand", 250, false, 50, "-1.0", "-1.0", 0, 0, true, 0, 0, 0},
                    ChainCase{"BothOffNoBand", 250, false, 50, "-", "-", 0, 0, true, 0, 0, 0}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST(FilterChain, HandleRefusesTooFewSamplesAndPassesInputWithBothStagesOff) {
    CDataHandler handler;
    std::vector<unsigned short> samples(101, 32768);
    int outCount = -1;
    ASSERT_EQ(handler.Handle(samples.data(), 101, outCount), 1);
    EXPECT_EQ(handler.GetOutput(), samples.data());
    EXPECT_EQ(outCount, 101);

    int delay = 0;
    ASSERT_EQ(CFilterPrepare::HLFilterPrepare(handler, 250, "0.3", "35", delay), 1);
    handler.m_bandOn = 1;
    EXPECT_EQ(handler.Handle(samples.data(), 101, outCount), 0) << "as many samples as taps";
    samples.resize(300, 32768);
    ASSERT_EQ(handler.Handle(samples.data(), 300, outCount), 1);
    EXPECT_EQ(outCount, 199);
}

TEST(FilterChain, CoefficientsAreReallocatedOnlyWhenTheirNumberChanges) {
    CFIRFilter stage;
    int taps = 101;
    stage.Design(taps, 0.01, 0.2, CFilterPrepare::kTypeBandPass);
    taps = 101;
    stage.Design(taps, 0.02, 0.3, CFilterPrepare::kTypeBandPass);
    EXPECT_EQ(stage.GetReallocations(), 1);
    taps = 25;
    stage.Design(taps, 0.02, 0.3, CFilterPrepare::kTypeBandPass);
    EXPECT_EQ(stage.GetReallocations(), 2);
    taps = 0;
    stage.Design(taps, 0, 0, CFilterPrepare::kTypeNotch50);
    EXPECT_EQ(stage.GetTaps(), 71);
}

TEST(FilterChain, SamplesPerColumnFollowRateTimeBaseAndWidth) {
    EXPECT_EQ(CWaveFill::SamplesPerColumn(250, 3600, 1920), 46);
    EXPECT_EQ(CWaveFill::SamplesPerColumn(250, 30, 1920), 1);
    EXPECT_EQ(CWaveFill::SamplesPerColumn(250, 600, 1920), 7);
    EXPECT_EQ(CWaveFill::SamplesPerColumn(25, 3600, 1920), 4);
}

class FillTest : public testing::Test {
protected:
    ViewTest::ViewStudy m_study;
};

TEST_F(FillTest, ShortPageGivesEverySampleAtItsTime) {
    // Sample k of second s holds 1000 + s * 250 + k: no filter changes it.
    m_study.Record(0, 6,
                   {{770, 250, [](int s, int k) { return static_cast<std::uint16_t>(1000 + s * 250 + k); }}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    WaveRequest request{770, 250, "-", "-", false, 50, 2000, 4000};
    ASSERT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 2, 1920), FillResult::Drawn);
    const auto& points = curve->GetPoints();
    ASSERT_EQ(points.size(), 2u * 250 + 1);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(points[i].GetHAxisValue(), i * 4) << i;
        EXPECT_EQ(points[i].GetVAxisValue(), 1000 + 2 * 250 + i) << i;
    }
    EXPECT_EQ(points.back().GetHAxisValue(), 2000);
    EXPECT_EQ(points.back().GetVAxisValue(), 1000 + 3 * 250 + 249);
}

TEST_F(FillTest, EachColumnGivesItsFirstMinimumAndLastMaximumInTimeOrder) {
    // Columns of 46 samples (one hour on 1920 pixels): column 0 falls, column 1 rises, column 2 is flat.
    auto value = [](int, int k) -> std::uint16_t {
        if (k < 46)
            return static_cast<std::uint16_t>(5000 - k);
        if (k < 92)
            return static_cast<std::uint16_t>(6000 + k);
        return 7000;
    };
    m_study.Record(0, 4, {{770, 250, value}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    WaveRequest request{770, 250, "-", "-", false, 50, 2000, 3000};
    ASSERT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 3600, 1920), FillResult::Drawn);
    const std::vector<std::string> points = ViewTest::PointTexts(*curve);
    ASSERT_GE(points.size(), 6u);
    EXPECT_EQ(points[0], "0:5000:1");   // maximum first: it comes earlier
    EXPECT_EQ(points[1], "180:4955:1"); // sample 45
    EXPECT_EQ(points[2], "184:6046:1"); // minimum of column 1, sample 46
    EXPECT_EQ(points[3], "364:6091:1"); // maximum, sample 91
    EXPECT_EQ(points[4], "368:7000:1"); // first minimum of the flat column
    EXPECT_EQ(points[5], "548:7000:1"); // its last maximum, sample 137
    EXPECT_EQ(points.size(), 6u * 2 + 1) << "six columns and the closing point";
    EXPECT_EQ(points.back(), "1000:7000:1");
}

TEST_F(FillTest, OneHourAt250HzOn1920PixelsStaysWithin43200Points) {
    // A one-hour recording paged at one hour from its start, as make-study writes it.
    m_study.Record(0, 3600, {{770, 250, [](int s, int k) {
                                  return static_cast<std::uint16_t>(30000 + (s * 7 + k * 13) % 4000);
                              }}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    WaveRequest request{770, 250, "0.3", "35", true, 50, 2000, 3602000};
    ASSERT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 3600, 1920), FillResult::Drawn);
    EXPECT_LE(curve->GetPointCount(), 43200);
    EXPECT_GT(curve->GetPointCount(), 3597 * 6);
    EXPECT_EQ(curve->GetPoints().front().GetHAxisValue(), 0);
    EXPECT_LE(curve->GetPoints().back().GetHAxisValue(), 3600000);
}

TEST_F(FillTest, TooLongLeadInEmptiesTheCurveWithTheFatalEntry) {
    m_study.Record(0, 10, {{1, 25, [](int, int k) { return static_cast<std::uint16_t>(30000 + k); }}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    curve->AddPoint(0, 1, 1);
    LogCapture log;
    WaveRequest request{1, 25, "0.1", "5", true, 50, 4000, 6000};
    EXPECT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 30, 1920), FillResult::LeadInTooLong);
    EXPECT_EQ(curve->GetPointCount(), 0) << "no stale samples of the previous page";
    ASSERT_EQ(log.Count(log4cplus::FATAL_LOG_LEVEL), 1);
    EXPECT_NE(log.Dump().find("Prepared Data is not enough! Current prepare million Seconds:3000 ms"),
              std::string::npos);
}

TEST_F(FillTest, FailedReadEmptiesTheCurveAndLogs) {
    m_study.Record(0, 10, {{770, 250, [](int, int) { return std::uint16_t{32768}; }}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    curve->AddPoint(0, 1, 1);
    LogCapture log;
    WaveRequest request{770, 250, "-", "-", false, 50, 60000, 90000};
    EXPECT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 30, 1920), FillResult::NoSamples);
    EXPECT_EQ(curve->GetPointCount(), 0);
    EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 1);
}

} // namespace
