// Filters that carry their state across blocks: a stream cut anywhere gives
// the output of the whole stream, and the designs have the response they claim.
#include "detection/analysiscore/AnalysisCore.h"
#include "detection/analysiscore/CIirFilter.h"
#include "detection/analysiscore/CStreamFir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace QEL::AnalysisCore {
namespace {

std::vector<double> Noise(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, 100.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = normal(rng);
    }
    return x;
}

// Feeds `x` in blocks of the given sizes (cycled) through `process`.
template <typename Filter>
std::vector<double> InBlocks(Filter& filter, const std::vector<double>& x, const std::vector<int>& sizes) {
    std::vector<double> out(x.size());
    std::size_t at = 0;
    for (std::size_t b = 0; at < x.size(); ++b) {
        const int n = std::min<int>(sizes[b % sizes.size()], static_cast<int>(x.size() - at));
        filter.Process(x.data() + at, n, out.data() + at);
        at += static_cast<std::size_t>(n);
    }
    return out;
}

TEST(StreamFir, GivesTheDirectConvolutionWhereverTheStreamIsCut) {
    std::vector<double> taps(31);
    ASSERT_EQ(AnalysisCore_DesignFir(0.0, 0.2, 31, taps.data(), 0), 1);
    taps[3] += 0.01; // not symmetric: the general sums must be causal too
    const std::vector<double> x = Noise(2000, 7);
    std::vector<double> direct(x.size(), 0.0);
    for (std::size_t m = 0; m < x.size(); ++m) {
        for (std::size_t t = 0; t < taps.size() && t <= m; ++t) {
            direct[m] += taps[t] * x[m - t];
        }
    }
    CStreamFir whole(taps.data(), 31);
    const std::vector<double> once = InBlocks(whole, x, {2000});
    CStreamFir cut(taps.data(), 31);
    const std::vector<double> pieces = InBlocks(cut, x, {1, 7, 30, 31, 250, 3});
    for (std::size_t m = 0; m < x.size(); ++m) {
        ASSERT_NEAR(once[m], direct[m], 1e-9) << m;
        ASSERT_EQ(pieces[m], once[m]) << m;
    }
}

TEST(StreamFir, LagsBySymmetricDelayAndStartsWithoutAStepWhenPrimed) {
    std::vector<double> taps(21);
    ASSERT_EQ(AnalysisCore_DesignFir(0.0, 0.3, 21, taps.data(), 0), 1);
    CStreamFir fir(taps.data(), 21);
    EXPECT_EQ(fir.Delay(), 10);
    fir.StartAt(500.0);
    std::vector<double> x(100, 500.0);
    x[40] = 1500.0; // an impulse comes out Delay() samples later
    std::vector<double> y(x.size());
    fir.Process(x.data(), 100, y.data());
    EXPECT_NEAR(y[0], 500.0, 1e-9);
    int peak = 0;
    for (int i = 1; i < 100; ++i) {
        peak = y[i] > y[peak] ? i : peak;
    }
    EXPECT_EQ(peak, 50);
}

TEST(StreamFir, WithoutTapsPassesTheInputThrough) {
    CStreamFir none(nullptr, 0);
    const std::vector<double> x = Noise(50, 3);
    std::vector<double> y(50);
    none.Process(x.data(), 50, y.data());
    EXPECT_EQ(y, x);
}

// Gain of a steady sine after the filter has settled, by quadrature over the
// last 20 s (a whole number of periods for every frequency used here).
double SineGain(CIirFilter filter, double hz, double rateHz) {
    const int n = static_cast<int>(rateHz * 40);
    double inPhase = 0.0;
    double quadrature = 0.0;
    for (int i = 0; i < n; ++i) {
        const double w = 2.0 * std::numbers::pi * hz * i / rateHz;
        const double y = filter.Step(std::sin(w));
        if (i >= n / 2) {
            inPhase += y * std::sin(w);
            quadrature += y * std::cos(w);
        }
    }
    return 2.0 * std::hypot(inPhase, quadrature) / (n / 2);
}

struct ButterworthCase {
    std::string name;
    CIirFilter filter;
    double passHz;
    double cutoffHz;
    double stopHz;
};

void PrintTo(const ButterworthCase& c, std::ostream* os) {
    *os << c.name;
}

class Butterworth : public testing::TestWithParam<ButterworthCase> {};

TEST_P(Butterworth, PassesItsBandHalvesThePowerAtTheCutOffAndStopsTheRest) {
    const ButterworthCase& c = GetParam();
    ASSERT_FALSE(c.filter.IsPassThrough());
    EXPECT_NEAR(SineGain(c.filter, c.passHz, 100.0), 1.0, 0.02);
    EXPECT_NEAR(SineGain(c.filter, c.cutoffHz, 100.0), std::sqrt(0.5), 0.01);
    EXPECT_LT(SineGain(c.filter, c.stopHz, 100.0), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, Butterworth,
    testing::Values(
        ButterworthCase{"LowPassSecondOrder", CIirFilter::ButterworthLowPass(2, 5.0, 100.0), 0.5, 5.0, 40.0},
        ButterworthCase{"LowPassThirdOrder", CIirFilter::ButterworthLowPass(3, 5.0, 100.0), 0.5, 5.0, 30.0},
        ButterworthCase{"LowPassFourthOrder", CIirFilter::ButterworthLowPass(4, 5.0, 100.0), 1.0, 5.0, 15.0},
        ButterworthCase{"HighPassSecondOrder", CIirFilter::ButterworthHighPass(2, 10.0, 100.0), 40.0, 10.0,
                        1.0},
        ButterworthCase{"HighPassFirstOrder", CIirFilter::ButterworthHighPass(1, 10.0, 100.0), 45.0, 10.0,
                        0.2}),
    [](const testing::TestParamInfo<ButterworthCase>& info) { return info.param.name; });

TEST(IirFilter, BandPassKeepsTheMiddleOfItsBand) {
    const CIirFilter band = CIirFilter::ButterworthBandPass(2, 2.0, 20.0, 100.0);
    EXPECT_NEAR(SineGain(band, 6.5, 100.0), 1.0, 0.03);
    EXPECT_LT(SineGain(band, 0.1, 100.0), 0.05);
    EXPECT_LT(SineGain(band, 48.0, 100.0), 0.05);
}

TEST(IirFilter, GivesTheSameOutputWhereverTheStreamIsCut) {
    const std::vector<double> x = Noise(3000, 11);
    CIirFilter whole = CIirFilter::ButterworthBandPass(3, 1.0, 15.0, 50.0);
    CIirFilter cut = whole;
    const std::vector<double> once = InBlocks(whole, x, {3000});
    const std::vector<double> pieces = InBlocks(cut, x, {1, 13, 500, 2});
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(pieces[i], once[i]) << i;
    }
}

TEST(IirFilter, StartsAtASteadyLevelWithoutAStep) {
    CIirFilter low = CIirFilter::ButterworthLowPass(4, 2.0, 50.0);
    low.StartAt(32768.0);
    EXPECT_NEAR(low.Step(32768.0), 32768.0, 1e-6);
    CIirFilter high = CIirFilter::ButterworthHighPass(2, 0.1, 50.0);
    high.StartAt(32768.0);
    EXPECT_NEAR(high.Step(32768.0), 0.0, 1e-6);
}

TEST(IirFilter, RefusesCutOffsOutsideTheRateAndThenPassesThrough) {
    EXPECT_TRUE(CIirFilter::ButterworthLowPass(2, 60.0, 100.0).IsPassThrough());
    EXPECT_TRUE(CIirFilter::ButterworthHighPass(2, 0.0, 100.0).IsPassThrough());
    EXPECT_TRUE(CIirFilter::ButterworthLowPass(0, 5.0, 100.0).IsPassThrough());
    EXPECT_TRUE(CIirFilter::ButterworthBandPass(2, 20.0, 10.0, 100.0).IsPassThrough());
    CIirFilter none = CIirFilter::ButterworthLowPass(2, 5.0, -1.0);
    EXPECT_EQ(none.Step(123.0), 123.0);
}

} // namespace
} // namespace QEL::AnalysisCore
