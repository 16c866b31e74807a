// Filters that carry their state across blocks: a stream cut anywhere gives
// the output of the whole stream, and the designs have the response they claim.
#include "detection/analysiscore/AnalysisCore.h"
#include "detection/analysiscore/CIirFilter.h"
#include "detection/analysiscore/CLevelRemover.h"
#include "detection/analysiscore/CStreamFir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace QEL::AnalysisCore {
namespace {

// The fixed seed gives the same engine sequence on each run, so a failing sample index can be
// reproduced. The tests compare the noise with values computed from it, not with stored numbers.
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
        // The last block is cut to what is left. With 2000 samples and sizes 1, 7, 30, 31, 250, 3
        // (322 a cycle), six cycles take 1932, then 1, 7 and 30 leave 30 for the block of 31.
        // Sizes must be positive, or the loop would not advance.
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
        // Stopping at t <= m counts the samples before the stream as zero, which is what a filter
        // not primed by StartAt is expected to do.
        for (std::size_t t = 0; t < taps.size() && t <= m; ++t) {
            direct[m] += taps[t] * x[m - t];
        }
    }
    CStreamFir whole(taps.data(), 31);
    const std::vector<double> once = InBlocks(whole, x, {2000});
    // A second object, because the first already holds the end of the stream as its history.
    CStreamFir cut(taps.data(), 31);
    const std::vector<double> pieces = InBlocks(cut, x, {1, 7, 30, 31, 250, 3});
    for (std::size_t m = 0; m < x.size(); ++m) {
        // The direct sum may add its terms in another order, so it is compared within a tolerance.
        // The two block patterns must agree exactly: a cut may not change even the rounding.
        ASSERT_NEAR(once[m], direct[m], 1e-9) << m;
        ASSERT_EQ(pieces[m], once[m]) << m;
    }
}

// Stored samples (32768 for zero) of `x` rounded, plus `offset`.
std::vector<unsigned short> Stored(const std::vector<double>& x, int offset = 0) {
    std::vector<unsigned short> out;
    for (double v : x) {
        // The sum must stay within 0 to 65535, or the cast would wrap it round. Halves are rounded
        // away from zero.
        out.push_back(static_cast<unsigned short>(32768 + offset + std::lround(v)));
    }
    return out;
}

// The level remover fed in blocks of the given sizes (cycled), then flushed.
std::vector<double> Levelled(int box, const std::vector<unsigned short>& samples,
                             const std::vector<int>& sizes) {
    CLevelRemover remover(box);
    std::vector<double> out;
    std::size_t at = 0;
    for (std::size_t b = 0; at < samples.size(); ++b) {
        const int n = std::min<int>(sizes[b % sizes.size()], static_cast<int>(samples.size() - at));
        remover.Process(samples.data() + at, n, out);
        at += static_cast<std::size_t>(n);
        // Outputs must trail the input by exactly the delay after every block, and stay at zero
        // until more than the delay has been fed.
        EXPECT_EQ(remover.Outputs(),
                  std::max<std::int64_t>(0, static_cast<std::int64_t>(at) - remover.Delay()));
    }
    // Flush yields the outputs still held back by the delay, so the total equals the number of
    // samples fed.
    remover.Flush(out);
    return out;
}

TEST(LevelRemover, IsEachSampleLessTheTriangularMeanAroundItWhereverTheStreamIsCut) {
    const std::vector<unsigned short> samples = Stored(Noise(3000, 3));
    const int box = 41; // two boxcars of 41: weights 41 - |k| over 81 samples
    // Directly, the first and the last sample standing for the signal beyond the ends.
    auto at = [&](long i) {
        // Clamping the index repeats samples 0 and 2999 beyond the ends, as the remover is
        // expected to do at its start and at Flush.
        return static_cast<double>(samples[static_cast<std::size_t>(std::clamp<long>(i, 0, 2999))]) - 32768.0;
    };
    std::vector<double> direct;
    for (long n = 0; n < 3000; ++n) {
        double level = 0.0;
        for (long k = -(box - 1); k <= box - 1; ++k) {
            level += (box - std::labs(k)) * at(n + k);
        }
        // The weights add up to box * box: 41 + 2 * (40 + ... + 1) = 41 + 1640 = 1681 = 41 * 41.
        direct.push_back(at(n) - level / (box * box));
    }
    const std::vector<double> once = Levelled(box, samples, {3000});
    const std::vector<double> pieces = Levelled(box, samples, {1, 7, 40, 41, 250, 3});
    ASSERT_EQ(once.size(), samples.size());
    ASSERT_EQ(pieces.size(), samples.size());
    for (std::size_t n = 0; n < once.size(); ++n) {
        ASSERT_NEAR(once[n], direct[n], 1e-9) << n;
        ASSERT_EQ(pieces[n], once[n]) << n;
    }
    EXPECT_EQ(CLevelRemover(40).BoxSamples(), 41) << "made odd";
    EXPECT_EQ(CLevelRemover(0).Delay(), 0);
}

TEST(LevelRemover, TakesOffAnOffsetBitForBitAndALinearDriftAndKeepsFasterWaves) {
    constexpr int kRate = 250;
    const int box = 4 * kRate;
    std::vector<double> x(60 * kRate);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 40.0 * std::sin(2.0 * std::numbers::pi * 0.7 * static_cast<double>(i) / kRate) +
               10.0 * std::sin(2.0 * std::numbers::pi * 1.9 * static_cast<double>(i) / kRate);
    }
    const std::vector<double> plain = Levelled(box, Stored(x), {7500});
    // The waves stay within 50 of zero, so the stored values run from 32768 - 5000 - 50 = 27718 to
    // 32768 + 20000 + 50 = 52818 and none wraps. Exact equality asks that the offset cancel
    // without any rounding.
    for (int offset : {-5000, -15, 1, 50, 20000}) {
        EXPECT_EQ(Levelled(box, Stored(x, offset), {7500}), plain) << "offset " << offset;
    }
    // A ramp of one step a sample: its centred mean is the ramp itself.
    std::vector<unsigned short> drifting = Stored(x);
    for (std::size_t i = 0; i < drifting.size(); ++i) {
        // The ramp ends at 14999, so the largest value is below 32768 + 50 + 15000 = 47818 and
        // still fits 16 bits.
        drifting[i] = static_cast<unsigned short>(drifting[i] + i);
    }
    const std::vector<double> drift = Levelled(box, drifting, {7500});
    double worst = 0.0, kept = 0.0;
    // The triangle reaches about one box to either side. Near the ends it covers repeated samples
    // instead of the ramp, so its mean is not the ramp there; two boxes are left out at each end.
    for (std::size_t i = 2 * box; i + 2 * box < x.size(); ++i) {
        worst = std::max(worst, std::fabs(drift[i] - plain[i]));
        // Measured against the rounded wave, since Stored rounded it before the remover saw it;
        // otherwise up to half a step of rounding would count as loss.
        kept = std::max(kept, std::fabs(plain[i] - std::lround(x[i])));
    }
    EXPECT_LT(worst, 1e-9);
    // The limit is 0.8. Two boxcars of 4 s leave about 0.0045 of the 0.7 Hz wave in the level, or
    // 0.18 of its 40, and far less of the 1.9 Hz wave.
    EXPECT_LT(kept, 0.02 * 40.0) << "0.7 and 1.9 Hz pass";
}

TEST(StreamFir, LagsBySymmetricDelayAndStartsWithoutAStepWhenPrimed) {
    std::vector<double> taps(21);
    ASSERT_EQ(AnalysisCore_DesignFir(0.0, 0.3, 21, taps.data(), 0), 1);
    CStreamFir fir(taps.data(), 21);
    EXPECT_EQ(fir.Delay(), 10);
    // Priming acts as if 500 had been fed for ever. From a history of zeros the first output would
    // be only the first tap's share of 500.
    fir.StartAt(500.0);
    std::vector<double> x(100, 500.0);
    x[40] = 1500.0; // an impulse comes out Delay() samples later
    std::vector<double> y(x.size());
    fir.Process(x.data(), 100, y.data());
    EXPECT_NEAR(y[0], 500.0, 1e-9);
    int peak = 0;
    for (int i = 1; i < 100; ++i) {
        // The strict comparison keeps the first of equal maxima. The impulse at 40 must peak at 40
        // + 10 = 50.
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
    // The filter is taken by value, so each measurement starts from the state the caller's filter
    // has and leaves that filter unchanged. At 100 Hz, n is 4000 and the last 2000 samples are
    // measured: 4 periods at 0.2 Hz, 130 at 6.5 Hz.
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
    // For an output g * sin(w + p), the sums over N samples in whole periods are g * cos(p) * N /
    // 2 and g * sin(p) * N / 2. Their hypotenuse times 2 / N is g, whatever the phase lag p.
    return 2.0 * std::hypot(inPhase, quadrature) / (n / 2);
}

// One design and the three frequencies it is measured at, all for a sample rate of 100 Hz, which
// the test passes to SineGain.
struct ButterworthCase {
    std::string name;
    CIirFilter filter;
    double passHz;
    double cutoffHz;
    double stopHz;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the case.
void PrintTo(const ButterworthCase& c, std::ostream* os) {
    *os << c.name;
}

class Butterworth : public testing::TestWithParam<ButterworthCase> {};

TEST_P(Butterworth, PassesItsBandHalvesThePowerAtTheCutOffAndStopsTheRest) {
    const ButterworthCase& c = GetParam();
    // A refused design would pass everything through, so the gains below would say nothing about
    // the filter.
    ASSERT_FALSE(c.filter.IsPassThrough());
    EXPECT_NEAR(SineGain(c.filter, c.passHz, 100.0), 1.0, 0.02);
    // A Butterworth gain at its cut-off is sqrt(0.5), about 0.707, for any order, so one
    // expectation serves all cases.
    EXPECT_NEAR(SineGain(c.filter, c.cutoffHz, 100.0), std::sqrt(0.5), 0.01);
    EXPECT_LT(SineGain(c.filter, c.stopHz, 100.0), 0.05);
}

// The stop frequencies follow the order's slope. The fourth order at three times its cut-off falls
// to about 1 / 81 = 0.012, while the first-order high-pass needs 0.2 Hz, 50 times below its
// cut-off, for about 0.02; at 1 Hz it would still pass about 0.1.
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
    // 6.5 Hz lies near the geometric middle of the band, sqrt(2 * 20) = 6.3 Hz, away from the
    // slopes of both edges.
    EXPECT_NEAR(SineGain(band, 6.5, 100.0), 1.0, 0.03);
    EXPECT_LT(SineGain(band, 0.1, 100.0), 0.05);
    EXPECT_LT(SineGain(band, 48.0, 100.0), 0.05);
}

TEST(IirFilter, GivesTheSameOutputWhereverTheStreamIsCut) {
    const std::vector<double> x = Noise(3000, 11);
    CIirFilter whole = CIirFilter::ButterworthBandPass(3, 1.0, 15.0, 50.0);
    // Copied before any sample is processed, so both filters start from the same state.
    CIirFilter cut = whole;
    const std::vector<double> once = InBlocks(whole, x, {3000});
    const std::vector<double> pieces = InBlocks(cut, x, {1, 13, 500, 2});
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(pieces[i], once[i]) << i;
    }
}

TEST(IirFilter, StartsAtASteadyLevelWithoutAStep) {
    CIirFilter low = CIirFilter::ButterworthLowPass(4, 2.0, 50.0);
    // 32768 is the stored value for zero. Primed with it, the low-pass must return the level
    // itself and the high-pass nothing; unprimed, both would answer with a long transient.
    low.StartAt(32768.0);
    EXPECT_NEAR(low.Step(32768.0), 32768.0, 1e-6);
    CIirFilter high = CIirFilter::ButterworthHighPass(2, 0.1, 50.0);
    high.StartAt(32768.0);
    EXPECT_NEAR(high.Step(32768.0), 0.0, 1e-6);
}

TEST(IirFilter, RefusesCutOffsOutsideTheRateAndThenPassesThrough) {
    // In turn: a cut-off above the Nyquist frequency of 50 Hz, a cut-off of zero, an order of
    // zero, and a band whose lower edge lies above its upper one.
    EXPECT_TRUE(CIirFilter::ButterworthLowPass(2, 60.0, 100.0).IsPassThrough());
    EXPECT_TRUE(CIirFilter::ButterworthHighPass(2, 0.0, 100.0).IsPassThrough());
    EXPECT_TRUE(CIirFilter::ButterworthLowPass(0, 5.0, 100.0).IsPassThrough());
    EXPECT_TRUE(CIirFilter::ButterworthBandPass(2, 20.0, 10.0, 100.0).IsPassThrough());
    CIirFilter none = CIirFilter::ButterworthLowPass(2, 5.0, -1.0);
    EXPECT_EQ(none.Step(123.0), 123.0);
}

} // namespace
} // namespace QEL::AnalysisCore
