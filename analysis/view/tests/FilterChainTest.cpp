// The display filter chain: delays and lead-ins per channel setting, the
// refusals, and the reduction of a page to the extremes of each column.

#include "platform/log/testing/LogCapture.h"
#include "ViewFixture.h"

#include "analysis/view/CViewFilters.h"
#include "analysis/view/CWaveFill.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

#include <functional>
#include <log4cplus/loglevel.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;

namespace {

// One row of channel settings with what they must lead to. The fields from rate to lowPass go into
// PrepareChain; the later ones are compared with the plan it returns, the switches it leaves in
// the handler and the log.
struct ChainCase {
    const char* name;
    int rate;
    bool notch;
    int notchFrequency;
    // Cut-offs are passed as text in Hz. The rows switch one off with "-" or "-1.0".
    const char* highPass;
    const char* lowPass;
    // Samples lost in the chain, the notch and band stages added up: at 250 Hz 71 + 101 = 172.
    int delay;
    // The delay as time. The expected values are whole seconds, rounded up: 96 samples at 50 Hz
    // last 1.92 s and give 2000 ms, while a chain without stages gives 0.
    int leadMs;
    // Separate from fatalEntries because a fatal entry does not always mean a refusal: the unknown
    // notch frequency 55 logs one, yet the plan stays usable with the band alone.
    bool usable;
    int notchOn;
    int bandOn;
    int fatalEntries;
};

class ChainPlanTest : public testing::TestWithParam<ChainCase> {};

TEST_P(ChainPlanTest, DelayLeadInAndStagesFollowTheChannelSettings) {
    const ChainCase& c = GetParam();
    // Must exist before PrepareChain runs, because the entries counted below are written during
    // that call.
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

// The 25 Hz row shows the refusal: 71 notch samples last 2.84 s, so the lead-in would be 3000 ms,
// the plan is not usable and the band stays off although both cut-offs are given. At 500 and 4000
// Hz the stages have more taps, which keeps the lead-in at 1000 ms: 346 samples at 500 Hz last
// 0.69 s.
INSTANTIATE_TEST_SUITE_P(
    Settings, ChainPlanTest,
    testing::Values(
        ChainCase{"Eeg250NotchAndBand", 250, true, 50, "0.3", "35", 172, 1000, true, 1, 1, 0},
        ChainCase{"Eeg250Notch60", 250, true, 60, "-", "-", 71, 1000, true, 1, 0, 0},
        ChainCase{"Slow50NotchAndBand", 50, true, 50, "0.1", "15", 96, 2000, true, 1, 1, 0},
        ChainCase{"Slow25WithNotchRefused", 25, true, 50, "0.1", "5", 71, 3000, false, 1, 0, 1},
        ChainCase{"Eeg500NotchAndBandForItsRate", 500, true, 50, "0.3", "35", 143 + 203, 1000, true, 1, 1, 0},
        ChainCase{"Ecg4000NotchAndBandForItsRate", 4000, true, 60, "0.3", "35", 1137 + 1617, 1000, true, 1, 1,
                  0},
        // 60 + 4 Hz lies above 62; a 70 Hz low-pass above half of 124 Hz.
        ChainCase{"Slow124NoNotchOnlyHighPass", 124, true, 60, "0.3", "70", 51, 1000, true, 0, 1, 0},
        ChainCase{"Slow100HighPassAboveNyquistNoBand", 100, false, 50, "60", "-", 0, 0, true, 0, 0, 0},
        ChainCase{"UnknownNotchOnlyBand", 250, true, 55, "0.3", "35", 101, 1000, true, 0, 1, 1},
        ChainCase{"LowPassOnly", 250, false, 50, "-", "35", 101, 1000, true, 0, 1, 0},
        ChainCase{"HighPassOnly", 250, false, 50, "10", "-", 101, 1000, true, 0, 1, 0},
        ChainCase{"BothMinusOneNoBand", 250, false, 50, "-1.0", "-1.0", 0, 0, true, 0, 0, 0},
        ChainCase{"BothOffNoBand", 250, false, 50, "-", "-", 0, 0, true, 0, 0, 0}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// Amplitude of what the chain makes of a sine of `hz` (amplitude 8000 around
// 32768, six seconds), over the middle half of the output.
double GainThroughChain(CDataHandler& handler, int rate, double hz) {
    constexpr double kAmplitude = 8000.0;
    // Six seconds leave a long output after the delay is taken off: at 128 Hz 768 samples go in
    // and 768 - 37 - 53 = 678 come out. The sine stays between 24768 and 40768, well inside the
    // range of unsigned short.
    std::vector<unsigned short> in(static_cast<std::size_t>(6 * rate));
    for (std::size_t k = 0; k < in.size(); ++k)
        in[k] = static_cast<unsigned short>(
            std::lround(32768.0 + kAmplitude * std::sin(2.0 * std::numbers::pi * hz * k / rate)));
    int count = 0;
    // A refused run, or an output too short to measure, gives -1.0, a value no measured amplitude
    // can take.
    if (handler.Handle(in.data(), static_cast<int>(in.size()), count) != 1 || count < 8)
        return -1.0;
    const unsigned short* out = handler.GetOutput();
    double mean = 0.0;
    // The outer quarters are left out so that the ends of the output do not count. With 678
    // samples the loop runs from 169 up to 508, which is 339 samples. The divisors repeat the same
    // integer arithmetic, so the bounds and the divisors have to be changed together.
    for (int k = count / 4; k < count * 3 / 4; ++k)
        mean += out[k];
    mean /= count * 3 / 4 - count / 4;
    // The mean is taken off first, because the samples swing around an offset near 32768 that
    // would otherwise swamp the power of the sine.
    double power = 0.0;
    for (int k = count / 4; k < count * 3 / 4; ++k)
        power += (out[k] - mean) * (out[k] - mean);
    // A sine of amplitude A has a mean square of A * A / 2, so the root of twice the mean square
    // gives back A. Divided by the input amplitude, 1.0 means passed unchanged and 0 means fully
    // stopped.
    return std::sqrt(2.0 * power / (count * 3 / 4 - count / 4)) / kAmplitude;
}

// One sampling rate with the filter lengths expected for it and two probe frequencies. Both probes
// have to lie below half the rate: the 60 Hz of the 128 Hz row is just under 64.
struct RateCase {
    int rate;
    int mains;
    const char* lowPass;
    int notchTaps; // 0: no notch fits
    int bandTaps;
    double passHz; // in the band and away from the mains
    double stopHz; // above the low-pass
};

class ChainRateTest : public testing::TestWithParam<RateCase> {};

// The notch sits at the mains frequency and the band at its cut-offs
// whatever the rate: 0.3 Hz high-pass and the case's low-pass.
TEST_P(ChainRateTest, NotchAndBandSitAtTheirFrequenciesAtEveryRate) {
    const RateCase& c = GetParam();
    LogCapture log;
    CDataHandler handler;
    // The 0.3 Hz high-pass is the same for each rate, so the rows differ in rate, mains, low-pass
    // and probes.
    const ChainPlan plan = PrepareChain(handler, c.rate, "0.3", c.lowPass, true, c.mains);
    EXPECT_EQ(log.Count(log4cplus::FATAL_LOG_LEVEL), 0) << log.Dump();
    // A stage's delay equals its number of taps, so comparing the delay also checks the length of
    // the filter.
    EXPECT_EQ(plan.notchDelay, c.notchTaps);
    EXPECT_EQ(handler.m_notchOn, c.notchTaps > 0 ? 1 : 0);
    EXPECT_EQ(plan.bandDelay, c.bandTaps);
    // The taps grow about in step with the rate, so the lead-in stays at one second: 90 samples at
    // 128 Hz last 0.70 s, and 2754 samples at 4000 Hz last 0.69 s.
    EXPECT_EQ(plan.leadMs, 1000);
    // The handler keeps its design between calls, so one PrepareChain serves all the probes. A
    // gain within 6 percent of 1 counts as passed.
    EXPECT_NEAR(GainThroughChain(handler, c.rate, c.passHz), 1.0, 0.06) << c.passHz << " Hz";
    EXPECT_LT(GainThroughChain(handler, c.rate, c.stopHz), 0.05) << c.stopHz << " Hz";
    if (c.notchTaps > 0) {
        // Stopped with the band left out, to see the notch alone.
        handler.m_bandOn = 0;
        // With a 35 Hz low-pass the band would stop 50 or 60 Hz by itself, and this check would
        // then say nothing about the notch.
        EXPECT_LT(GainThroughChain(handler, c.rate, c.mains), 0.1) << "the mains";
        // 12 Hz to either side has to pass, which bounds the width of the notch. At 128 Hz with 50
        // Hz mains the upper probe is 62 Hz, still below half the rate.
        EXPECT_NEAR(GainThroughChain(handler, c.rate, c.mains - 12.0), 1.0, 0.06) << "beside the mains";
        EXPECT_NEAR(GainThroughChain(handler, c.rate, c.mains + 12.0), 1.0, 0.06) << "beside the mains";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ChainRateTest,
                         testing::Values(RateCase{128, 50, "35", 37, 53, 10.0, 60.0},
                                         RateCase{200, 60, "35", 57, 81, 10.0, 80.0},
                                         RateCase{250, 50, "35", 71, 101, 10.0, 80.0},
                                         RateCase{256, 50, "35", 73, 103, 10.0, 80.0},
                                         RateCase{500, 60, "35", 143, 203, 10.0, 120.0},
                                         RateCase{512, 50, "35", 145, 207, 10.0, 120.0},
                                         RateCase{1000, 50, "100", 285, 405, 20.0, 300.0},
                                         RateCase{4000, 60, "100", 1137, 1617, 20.0, 400.0}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                             // The test name is built from the rate alone, so two rows with the
                             // same rate would clash; gtest wants unique names within a suite.
                             return std::to_string(info.param.rate) + "Hz";
                         });

// Settings of a 250 or 50 Hz channel with the number and the hash of the output samples. A change
// of a single output sample shows up in the hash, so rounding and coefficients are pinned along
// with the length.
struct GoldenCase {
    const char* name;
    int rate;
    int mains;
    const char* highPass;
    const char* lowPass;
    int count;
    std::uint64_t hash; // FNV-1a over the output samples
};

class ChainGoldenTest : public testing::TestWithParam<GoldenCase> {};

// 250 and 50 Hz channels keep the chain they always had: the same samples out.
TEST_P(ChainGoldenTest, FixedRateChainsGiveTheSamplesTheyAlwaysGave) {
    const GoldenCase& c = GetParam();
    std::vector<unsigned short> in(static_cast<std::size_t>(8 * c.rate));
    // A fixed seed makes the noise the same on each run; the hashes depend on it.
    unsigned noise = 12345;
    for (std::size_t k = 0; k < in.size(); ++k) {
        // The product is meant to wrap: unsigned arithmetic wraps by definition, so the sequence
        // is well defined.
        noise = noise * 1103515245u + 12345u;
        const double t = static_cast<double>(k) / c.rate;
        // The sum excites the whole range: a slow drift, a tone in the band, a tone just below
        // half the rate (0.44 * 250 = 110 Hz) and noise from -1000 to 1000. The swings add up to
        // 7500 at most, so the values stay between 22500 and 37500 and fit the sample type.
        const double v = 30000.0 + 2000.0 * std::sin(2 * std::numbers::pi * 0.2 * t) +
                         3000.0 * std::sin(2 * std::numbers::pi * 7.0 * t) +
                         1500.0 * std::sin(2 * std::numbers::pi * 0.44 * c.rate * t) +
                         static_cast<double>((noise >> 16) % 2001) - 1000.0;
        in[k] = static_cast<unsigned short>(std::lround(v));
    }
    CDataHandler handler;
    PrepareChain(handler, c.rate, c.highPass, c.lowPass, true, c.mains);
    int count = 0;
    // Asserted rather than expected, because the loop below reads the output, which is meaningful
    // after a successful run.
    ASSERT_EQ(handler.Handle(in.data(), static_cast<int>(in.size()), count), 1);
    // The start value, the multiplier and the order of xor and multiplication are part of the
    // expected hashes. Changing one of them invalidates the whole table.
    std::uint64_t hash = 1469598103934665603ull;
    for (int k = 0; k < count; ++k) {
        // Each step takes a whole 16-bit sample, not its two bytes in turn.
        hash = (hash ^ handler.GetOutput()[k]) * 1099511628211ull;
    }
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(hash, c.hash) << std::hex << hash;
}

// The counts follow from eight seconds of input less the delay: 8 * 250 - 172 = 1828 and 8 * 50 -
// 96 = 304. Leaving one cut-off out does not change the number of taps. A deliberate change to the
// filter design needs new hashes, which a failing test prints in hex.
INSTANTIATE_TEST_SUITE_P(
    FixedRates, ChainGoldenTest,
    testing::Values(GoldenCase{"Eeg250Notch50Band", 250, 50, "0.3", "35", 1828, 0x45a618f9e508583cull},
                    GoldenCase{"Eeg250Notch60LowPass", 250, 60, "-", "70", 1828, 0x0184e45942662014ull},
                    GoldenCase{"Emg250Notch50HighPass", 250, 50, "10", "-", 1828, 0x09f462df64f4d775ull},
                    GoldenCase{"Slow50Notch50Band", 50, 50, "0.1", "15", 304, 0xd6f8509a4e261abaull},
                    GoldenCase{"Slow50Notch60LowPass", 50, 60, "-", "5", 304, 0xae01207c11be4770ull}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST(FilterChain, HandleRefusesTooFewSamplesAndPassesInputWithBothStagesOff) {
    CDataHandler handler;
    std::vector<unsigned short> samples(101, 32768);
    // Starts at a value no count can have, so the check below proves that Handle wrote it.
    int outCount = -1;
    ASSERT_EQ(handler.Handle(samples.data(), 101, outCount), 1);
    // With both stages off the output pointer is the caller's own buffer. Nothing is copied, so
    // the output lives no longer than the input does.
    EXPECT_EQ(handler.GetOutput(), samples.data());
    EXPECT_EQ(outCount, 101);

    int delay = 0;
    ASSERT_EQ(CFilterPrepare::HLFilterPrepare(handler, 250, "0.3", "35", delay), 1);
    // The band switch is set by hand here, since this test uses the filter preparation directly
    // and not PrepareChain.
    handler.m_bandOn = 1;
    // Filtering n samples with t taps yields n - t, so 101 samples with 101 taps would leave
    // nothing, and Handle returns 0 instead.
    EXPECT_EQ(handler.Handle(samples.data(), 101, outCount), 0) << "as many samples as taps";
    // Growing the vector may move its storage, so the pointer is taken anew for the next call. 300
    // - 101 leaves 199 samples.
    samples.resize(300, 32768);
    ASSERT_EQ(handler.Handle(samples.data(), 300, outCount), 1);
    EXPECT_EQ(outCount, 199);
}

// The first design counts as one reallocation. A second one with other cut-offs but the same 101
// taps reuses the memory, and going down to 25 taps allocates again. Zero taps asks the stage to
// choose the length itself, which is 71 for the 50 Hz notch.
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

// The values agree with rate * seconds / width / 10, rounded down but at least 1: 250 * 3600 /
// 1920 is 468.75, a tenth of that is 46.9, giving 46. A 30 second page works out below 1 and keeps
// each sample. A column here is thus about a tenth of a pixel.
TEST(FilterChain, SamplesPerColumnFollowRateTimeBaseAndWidth) {
    EXPECT_EQ(CWaveFill::SamplesPerColumn(250, 3600, 1920), 46);
    EXPECT_EQ(CWaveFill::SamplesPerColumn(250, 30, 1920), 1);
    EXPECT_EQ(CWaveFill::SamplesPerColumn(250, 600, 1920), 7);
    EXPECT_EQ(CWaveFill::SamplesPerColumn(25, 3600, 1920), 4);
}

// gtest builds a new fixture for each test, so no recording or curve is carried over from one test
// to the next.
class FillTest : public testing::Test {
protected:
    ViewTest::ViewStudy m_study;
};

TEST_F(FillTest, ShortPageGivesEverySampleAtItsTime) {
    // Sample k of second s holds 1000 + s * 250 + k: no filter changes it.
    m_study.Record(0, 6,
                   {{770, 250, [](int s, int k) { return static_cast<std::uint16_t>(1000 + s * 250 + k); }}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    // Request time 2000 ms is 0 on the curve's axis, which is why the first sample of second 2 is
    // expected at 0.
    WaveRequest request{770, 250, "-", "-", false, 50, 2000, 4000};
    ASSERT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 2, 1920), FillResult::Drawn);
    const auto& points = curve->GetPoints();
    // Two seconds of samples plus a closing point. The last sample lies at 1996 ms; the closing
    // point repeats its value at 2000 ms, so the line reaches the page end.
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
        // k counts within one second. The page covers just one second, so k is also the position
        // on the page and the columns can be laid out by it.
        if (k < 46)
            return static_cast<std::uint16_t>(5000 - k);
        if (k < 92)
            return static_cast<std::uint16_t>(6000 + k);
        return 7000;
    };
    m_study.Record(0, 4, {{770, 250, value}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    WaveRequest request{770, 250, "-", "-", false, 50, 2000, 3000};
    // The column size follows the time base of 3600 s passed here, not the one second that the
    // request covers. That gives columns of 46 samples with little data.
    ASSERT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 3600, 1920), FillResult::Drawn);
    const std::vector<std::string> points = ViewTest::PointTexts(*curve);
    // Guards the indexing below; the exact number is checked after the single points, so a wrong
    // count still shows which points differ.
    ASSERT_GE(points.size(), 6u);
    EXPECT_EQ(points[0], "0:5000:1");   // maximum first: it comes earlier
    EXPECT_EQ(points[1], "180:4955:1"); // sample 45
    EXPECT_EQ(points[2], "184:6046:1"); // minimum of column 1, sample 46
    EXPECT_EQ(points[3], "364:6091:1"); // maximum, sample 91
    EXPECT_EQ(points[4], "368:7000:1"); // first minimum of the flat column
    EXPECT_EQ(points[5], "548:7000:1"); // its last maximum, sample 137
    // 250 samples make five full columns of 46 and a last one of 20, which also gives two points:
    // 6 * 2 + 1 = 13.
    EXPECT_EQ(points.size(), 6u * 2 + 1) << "six columns and the closing point";
    EXPECT_EQ(points.back(), "1000:7000:1");
}

// A page over a hole in the time index (a disk that refused the night, a gap
// of an imported file) draws no line across it: the first point after the
// hole starts a new line, and no point lies inside it.
TEST_F(FillTest, NoLineIsDrawnAcrossAHoleInTheTimeIndex) {
    // Seconds 0-5 stored, 6-15 missing, 16-21 stored.
    m_study.RecordWithHole(
        0, 12,
        {{770, 250, [](int s, int k) { return static_cast<std::uint16_t>(20000 + s * 10 + k); }},
         {21, 1, [](int s, int) { return static_cast<std::uint16_t>(90 + s % 5); }}},
        6, 10);
    // 4000 and 14000 ms on the curve.
    const int holeStart = 6000 - 2000, holeEnd = 16000 - 2000; // on the review axis
    const WaveRequest request{770, 250, "-", "-", false, 50, 2000, 22000};
    // The fillers return either a FillResult or a number of points; run reduces both to whether
    // something was drawn, so one loop can check them all.
    struct Fill {
        const char* name;
        std::function<bool(CKXCurve*)> run;
    };
    const Fill fills[] = {
        {"page",
         [&](CKXCurve* c) {
             return CWaveFill::FillReduced(m_study.Signals(), request, c, 30, 1920) == FillResult::Drawn;
         }},
        {"magnifier",
         [&](CKXCurve* c) {
             return CWaveFill::FillFull(m_study.Signals(), request, c) == FillResult::Drawn;
         }},
        {"SpO2",
         [&](CKXCurve* c) {
             return CWaveFill::FillSeconds(m_study.Signals(), 21, 2000, 22000, c, SecondKind::Spo2) > 0;
         }},
        {"plain",
         [&](CKXCurve* c) {
             return CWaveFill::FillSeconds(m_study.Signals(), 21, 2000, 22000, c, SecondKind::Plain) > 0;
         }},
    };
    int id = 0;
    for (const Fill& fill : fills) {
        SCOPED_TRACE(fill.name);
        // Each filler gets a curve of its own, so that points and line breaks of one do not count
        // for the next.
        CKXCurve* curve = m_study.Container().AddCurve(id++, CKXCurve::TypeWaveform, 1);
        ASSERT_TRUE(fill.run(curve));
        int newLines = 0;
        // Starts at the second point, because the first one begins a line in any case.
        for (std::size_t i = 1; i < curve->GetPoints().size(); ++i) {
            const auto& p = curve->GetPoints()[i];
            // Both ends are allowed: a line may close exactly at the start of the hole, and the
            // next one begins exactly at its end.
            EXPECT_FALSE(p.GetHAxisValue() > holeStart && p.GetHAxisValue() < holeEnd)
                << "a point at " << p.GetHAxisValue() << " ms, inside the hole";
            if (!p.IsContinuous()) {
                ++newLines;
                EXPECT_EQ(p.GetHAxisValue(), holeEnd) << "a new line where the recording goes on";
            }
        }
        // Zero would mean a line drawn across the hole, more than one a line broken where samples
        // follow each other.
        EXPECT_EQ(newLines, 1);
    }
}

TEST_F(FillTest, OneHourAt250HzOn1920PixelsStaysWithin43200Points) {
    // A one-hour recording paged at one hour from its start, as make-study writes it.
    m_study.Record(0, 3600, {{770, 250, [](int s, int k) {
                                  return static_cast<std::uint16_t>(30000 + (s * 7 + k * 13) % 4000);
                              }}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    WaveRequest request{770, 250, "0.3", "35", true, 50, 2000, 3602000};
    ASSERT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 3600, 1920), FillResult::Drawn);
    // 900000 samples in columns of 46 make about 19565 columns, and two points each give about
    // 39130, below the limit. The lower bound catches a page that was only partly filled.
    EXPECT_LE(curve->GetPointCount(), 43200);
    EXPECT_GT(curve->GetPointCount(), 3597 * 6);
    EXPECT_EQ(curve->GetPoints().front().GetHAxisValue(), 0);
    EXPECT_LE(curve->GetPoints().back().GetHAxisValue(), 3600000);
}

TEST_F(FillTest, TooLongLeadInEmptiesTheCurveWithTheFatalEntry) {
    m_study.Record(0, 10, {{1, 25, [](int, int k) { return static_cast<std::uint16_t>(30000 + k); }}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    // A leftover point, so that the empty curve further down proves the filler cleared it.
    curve->AddPoint(0, 1, 1);
    LogCapture log;
    // 25 Hz with the notch on is the refused plan of the table above: 71 samples round up to a
    // lead-in of 3000 ms. Ten seconds are recorded, so the refusal is not for want of samples.
    WaveRequest request{1, 25, "0.1", "5", true, 50, 4000, 6000};
    EXPECT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 30, 1920), FillResult::LeadInTooLong);
    EXPECT_EQ(curve->GetPointCount(), 0) << "no stale samples of the previous page";
    ASSERT_EQ(log.Count(log4cplus::FATAL_LOG_LEVEL), 1);
    // The text is compared literally, odd wording included, so rewording the log entry breaks this
    // test.
    EXPECT_NE(log.Dump().find("Prepared Data is not enough! Current prepare million Seconds:3000 ms"),
              std::string::npos);
}

TEST_F(FillTest, FailedReadEmptiesTheCurveAndLogs) {
    m_study.Record(0, 10, {{770, 250, [](int, int) { return std::uint16_t{32768}; }}});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    curve->AddPoint(0, 1, 1);
    LogCapture log;
    // The page starts at 60 s but ten seconds are recorded, so the read finds nothing. That is
    // logged as a warning, not as a fatal entry, and the curve is emptied here too.
    WaveRequest request{770, 250, "-", "-", false, 50, 60000, 90000};
    EXPECT_EQ(CWaveFill::FillReduced(m_study.Signals(), request, curve, 30, 1920), FillResult::NoSamples);
    EXPECT_EQ(curve->GetPointCount(), 0);
    EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 1);
}

} // namespace
