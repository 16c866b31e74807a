#include "signalprep/SignalPrep.h"
#include "signalprep/internal/CFftFir.h"

#include "detection/analysiscore/AnalysisCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kRateHz = 250.0;

std::vector<double> Design(int kind, double low = 0.0, double high = 0.0, int order = 0) {
    std::vector<double> coeffs(DataPrep_GetFirCoeOrder(order, kind));
    int taps = order;
    EXPECT_EQ(DataPrep_FirCoeDesign(low, high, coeffs.data(), &taps, kind), 1);
    EXPECT_EQ(taps, static_cast<int>(coeffs.size()));
    return coeffs;
}

// Gain of a coefficient set for a sine of `hz` at 250 Hz, measured by running
// an offset sine through DataPrep_Filter_Int as the recorder's samples do.
double GainThroughFilterInt(const std::vector<double>& coeffs, double hz) {
    const int order = static_cast<int>(coeffs.size());
    const int n = 2500 + order;
    const double amplitude = 100000.0;
    const double offset = 1000000.0;
    std::vector<int> in(n);
    for (int i = 0; i < n; ++i) {
        const double wave = hz == 0.0 ? 0.0 : amplitude * std::cos(2.0 * std::numbers::pi * hz * i / kRateHz);
        in[i] = static_cast<int>(std::lround(offset + wave));
    }
    std::vector<int> out(n);
    int outCount = 0;
    EXPECT_TRUE(DataPrep_Filter_Int(in.data(), n, coeffs.data(), order, out.data(), &outCount));
    EXPECT_EQ(outCount, n - order);
    if (hz == 0.0) {
        return out[0] / offset;
    }
    // RMS rather than peaks: a few samples per period rarely hit both peaks.
    const double mean = std::accumulate(out.begin(), out.begin() + outCount, 0.0) / outCount;
    double power = 0.0;
    for (int m = 0; m < outCount; ++m) {
        power += (out[m] - mean) * (out[m] - mean);
    }
    // At Nyquist every sample is a peak.
    const double peakToRms = hz == kRateHz / 2.0 ? 1.0 : 2.0;
    return std::sqrt(peakToRms * power / outCount) / amplitude;
}

// The same for stored samples through DataPrep_Filter_UnShortFine around
// 32768, where filters that remove DC (high-passes) have room below zero.
double GainThroughFilterUnShort(const std::vector<double>& coeffs, double hz) {
    const int order = static_cast<int>(coeffs.size());
    const int n = 2500 + order;
    const double amplitude = 10000.0;
    std::vector<unsigned short> in(n);
    for (int i = 0; i < n; ++i) {
        in[i] = static_cast<unsigned short>(
            std::lround(32768.0 + amplitude * std::cos(2.0 * std::numbers::pi * hz * i / kRateHz)));
    }
    std::vector<unsigned short> out(n);
    int outCount = 0;
    EXPECT_TRUE(
        DataPrep_Filter_UnShortFine(in.data(), n, coeffs.data(), order, out.data(), &outCount, 1, 32768));
    double power = 0.0;
    for (int m = 0; m < outCount; ++m) {
        power += (out[m] - 32768.0) * (out[m] - 32768.0);
    }
    return std::sqrt(2.0 * power / outCount) / amplitude;
}

double Decibels(double gain) {
    return 20.0 * std::log10(gain);
}

TEST(FirOrder, FixedKindsHaveTheirLengthAndOthersKeepTheCallersOrder) {
    EXPECT_EQ(DataPrep_GetFirCoeOrder(101, 0), 101);
    EXPECT_EQ(DataPrep_GetFirCoeOrder(25, 2), 25);
    EXPECT_EQ(DataPrep_GetFirCoeOrder(0, 8), 33);
    EXPECT_EQ(DataPrep_GetFirCoeOrder(0, 9), 71);
    EXPECT_EQ(DataPrep_GetFirCoeOrder(5, 10), 71);
}

// The display stages: fixed tables at the rates made for them, elsewhere the
// time span of the 250 Hz stages.
TEST(FirOrder, DisplayStagesKeepTheirTimeSpanAtEveryRate) {
    struct Case {
        int rate;
        int fixed;
        int bandTaps;
        int notchTaps;
    };
    for (const Case c :
         {Case{1, 1, 0, 3}, Case{8, 1, 0, 3}, Case{25, 1, 0, 7}, Case{50, 1, 25, 15}, Case{250, 1, 101, 71},
          Case{256, 0, 103, 73}, Case{500, 0, 203, 143}, Case{4000, 0, 1617, 1137}, Case{0, 0, 0, 0}}) {
        EXPECT_EQ(DataPrep_IsFixedChainRate(c.rate), c.fixed) << c.rate << " Hz";
        EXPECT_EQ(DataPrep_DisplayBandTaps(c.rate), c.bandTaps) << c.rate << " Hz";
        EXPECT_EQ(DataPrep_TapsAtRate(71, c.rate), c.notchTaps) << c.rate << " Hz";
    }
}

TEST(FirDesign, FixedTablesAreSymmetricAndFillExactlyTheirLength) {
    for (int kind : {8, 9, 10}) {
        std::vector<double> buffer(120, 42.0);
        int order = 5;
        ASSERT_EQ(DataPrep_FirCoeDesign(0.1, 0.2, buffer.data(), &order, kind), 1);
        ASSERT_EQ(order, DataPrep_GetFirCoeOrder(0, kind));
        for (int j = 0; j < order; ++j) {
            EXPECT_DOUBLE_EQ(buffer[j], buffer[order - 1 - j]) << "kind " << kind << " tap " << j;
        }
        EXPECT_EQ(buffer[order], 42.0) << "kind " << kind << " wrote past its length";
    }
}

TEST(FirDesign, OtherKindsGoToAnalysisCoreWithEdgesScaledByNineSevenths) {
    for (int kind : {0, 2}) {
        std::vector<double> viaSignalPrep(101);
        std::vector<double> direct(101);
        int order = 101;
        ASSERT_EQ(DataPrep_FirCoeDesign(0.004, 0.28, viaSignalPrep.data(), &order, kind), 1);
        EXPECT_EQ(order, 101);
        ASSERT_EQ(AnalysisCore_DesignFir(0.004 * 9.0 / 7.0, 0.28 * 9.0 / 7.0, 101, direct.data(), kind), 1);
        EXPECT_EQ(viaSignalPrep, direct) << "kind " << kind;
    }
}

TEST(FirDesign, DisplayLowPassAndHighPassBehaveAsFilters) {
    // 35 Hz low-pass of a 250 Hz channel: edge 35 / 125 (the 9/7 widens it to 45 Hz).
    const std::vector<double> lowPass = Design(0, 0.0, 35.0 / 125.0, 101);
    EXPECT_NEAR(GainThroughFilterUnShort(lowPass, 10.0), 1.0, 0.02);
    EXPECT_LT(GainThroughFilterUnShort(lowPass, 70.0), 0.01);
    // High-pass from 10 Hz: band-pass up to 1.0, which the 9/7 pushes past Nyquist.
    const std::vector<double> highPass = Design(2, 10.0 / 125.0, 1.0, 101);
    EXPECT_LT(GainThroughFilterUnShort(highPass, 1.0), 0.02);
    EXPECT_NEAR(GainThroughFilterUnShort(highPass, 60.0), 1.0, 0.02);
}

TEST(FirDesign, FailingDesignIsPassedOn) {
    std::vector<double> coeffs(11, 3.0);
    int order = 11;
    EXPECT_EQ(DataPrep_FirCoeDesign(0.5, 0.2, coeffs.data(), &order, 2), 0);
    EXPECT_EQ(order, 11);
}

TEST(FixedTableResponse, CompensationRisesFromOneToThreeAndAHalfAtHalfTheRate) {
    const std::vector<double> coeffs = Design(8);
    const struct {
        double fraction;
        double gain;
    } points[] = {{0.0, 1.003}, {0.1, 1.054}, {0.2, 1.227}, {0.3, 1.592}, {0.4, 2.329}, {0.5, 3.521}};
    for (const auto& p : points) {
        EXPECT_NEAR(GainThroughFilterInt(coeffs, p.fraction * kRateHz), p.gain, p.gain * 0.01)
            << "at " << p.fraction << " of the sample rate";
    }
}

struct NotchCase {
    int kind;
    double mainsHz;
    double stopFromHz;
    double stopToHz;
};

class NotchResponse : public testing::TestWithParam<NotchCase> {};

TEST_P(NotchResponse, RejectsMainsAndPassesTheRest) {
    const NotchCase& c = GetParam();
    const std::vector<double> coeffs = Design(c.kind);
    for (double hz = c.stopFromHz; hz <= c.stopToHz + 1e-9; hz += 0.1) {
        EXPECT_LE(Decibels(GainThroughFilterInt(coeffs, hz)), -20.0) << hz << " Hz";
    }
    EXPECT_NEAR(GainThroughFilterInt(coeffs, 0.0), 1.0, 0.01);
    for (double hz : {1.0, 10.0, 30.0, c.mainsHz - 9.0, c.mainsHz + 9.0, 100.0}) {
        EXPECT_NEAR(GainThroughFilterInt(coeffs, hz), 1.0, 0.04) << hz << " Hz";
    }
    // -3 dB about 4 Hz either side of the mains frequency.
    for (double hz : {c.mainsHz - 5.5, c.mainsHz + 5.5}) {
        EXPECT_GT(GainThroughFilterInt(coeffs, hz), 0.707) << hz << " Hz";
    }
    for (double hz : {c.mainsHz - 3.0, c.mainsHz + 3.0}) {
        EXPECT_LT(GainThroughFilterInt(coeffs, hz), 0.707) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Mains, NotchResponse,
                         testing::Values(NotchCase{9, 50.0, 48.7, 51.3}, NotchCase{10, 60.0, 59.1, 61.0}),
                         [](const testing::TestParamInfo<NotchCase>& info) {
                             return "Notch" + std::to_string(static_cast<int>(info.param.mainsHz)) + "Hz";
                         });

// Asymmetric taps show where each filter centres its output.
const std::vector<double> kProbe = {1.0, 2.0, 3.0};

TEST(FilterInt, CentresOutputOnInputMPlusHalfOrder) {
    std::vector<int> in(20, 1000);
    in[11] += 100;
    std::vector<int> out(20, -1);
    int outCount = 0;
    ASSERT_TRUE(DataPrep_Filter_Int(in.data(), 20, kProbe.data(), 3, out.data(), &outCount));
    ASSERT_EQ(outCount, 17);
    EXPECT_EQ(out[8], 6000);
    EXPECT_EQ(out[9], 6100);  // newest sample meets the first tap
    EXPECT_EQ(out[10], 6200); // centre tap on input 11
    EXPECT_EQ(out[11], 6300);
    EXPECT_EQ(out[12], 6000);
    EXPECT_EQ(out[17], -1);
}

TEST(FilterInt, NegativeSumsGiveZero) {
    const std::vector<int> in(10, 500);
    const std::vector<double> invert = {0.0, -1.0, 0.0};
    std::vector<int> out(10, 7);
    int outCount = 0;
    DataPrep_Filter_Int(in.data(), 10, invert.data(), 3, out.data(), &outCount);
    EXPECT_EQ(outCount, 7);
    EXPECT_EQ(std::count(out.begin(), out.begin() + 7, 0), 7);
}

TEST(FilterInt, CompensationOfHundredSamplesYieldsSixtySeven) {
    const std::vector<double> coeffs = Design(8);
    const std::vector<int> in(100, 123456);
    std::vector<int> out(100);
    int outCount = 0;
    DataPrep_Filter_Int(in.data(), 100, coeffs.data(), 33, out.data(), &outCount);
    EXPECT_EQ(outCount, 67);
    EXPECT_NEAR(out[0], 123456 * 1.003, 123456 * 0.001);
}

TEST(FilterUnShortFine, CentresLikeFilterIntAroundTheReference) {
    std::vector<unsigned short> in(20, 30000);
    in[11] += 100; // not a fifth sample: the block reference stays 30000
    std::vector<unsigned short> out(20, 1);
    int outCount = 0;
    ASSERT_TRUE(DataPrep_Filter_UnShortFine(in.data(), 20, kProbe.data(), 3, out.data(), &outCount, 0, 0));
    ASSERT_EQ(outCount, 17);
    // Deviations are weighted; the reference itself is not (taps sum to 6).
    EXPECT_EQ(out[8], 30000);
    EXPECT_EQ(out[9], 30100);
    EXPECT_EQ(out[10], 30200);
    EXPECT_EQ(out[11], 30300);
}

TEST(FilterUnShortFine, UsesTheGivenReference) {
    const std::vector<unsigned short> in(10, 30000);
    const std::vector<double> gain = {0.0, 2.0, 0.0};
    std::vector<unsigned short> out(10);
    int outCount = 0;
    DataPrep_Filter_UnShortFine(in.data(), 10, gain.data(), 3, out.data(), &outCount, 1, 32768);
    EXPECT_EQ(out[0], 32768 - 2 * 2768);
}

TEST(FilterUnShort, CentresHalfAFilterLater) {
    std::vector<unsigned short> in(20, 30000);
    in[11] += 100;
    std::vector<unsigned short> out(20, 1);
    int outCount = 0;
    ASSERT_TRUE(DataPrep_Filter_UnShort(in.data(), 20, kProbe.data(), 3, out.data(), &outCount));
    ASSERT_EQ(outCount, 17);
    EXPECT_EQ(out[7], 30000);
    EXPECT_EQ(out[8], 30100);
    EXPECT_EQ(out[9], 30200); // centre tap on input 9 + 2
    EXPECT_EQ(out[10], 30300);
}

TEST(FilterUnShort, TapsPastTheBlockEndReadHalfAFilterEarlier) {
    const std::vector<double> newestOnly = {1.0, 0.0, 0.0, 0.0, 0.0};
    for (int n : {20, 700}) { // a short block and one of several output chunks
        std::vector<unsigned short> in(n);
        for (int i = 0; i < n; ++i) {
            in[i] = static_cast<unsigned short>(20000 + 10 * i);
        }
        std::vector<unsigned short> out(n);
        int outCount = 0;
        DataPrep_Filter_UnShort(in.data(), n, newestOnly.data(), 5, out.data(), &outCount);
        ASSERT_EQ(outCount, n - 5);
        for (int m = 0; m <= n - 7; ++m) {
            ASSERT_EQ(out[m], in[m + 6]) << "n " << n << ", output " << m;
        }
        EXPECT_EQ(out[n - 6], in[n - 2]) << "n " << n;
    }
}

TEST(Filter16Bit, ConstantBlockGivesItsReferenceWhateverTheTapsSum) {
    const std::vector<unsigned short> in(50, 41234);
    const std::vector<double> taps = {0.7, 1.9, -0.3, 2.5, 0.1};
    std::vector<unsigned short> fine(50);
    std::vector<unsigned short> plain(50);
    int fineCount = 0;
    int plainCount = 0;
    DataPrep_Filter_UnShortFine(in.data(), 50, taps.data(), 5, fine.data(), &fineCount, 0, 0);
    DataPrep_Filter_UnShort(in.data(), 50, taps.data(), 5, plain.data(), &plainCount);
    ASSERT_EQ(fineCount, 45);
    ASSERT_EQ(plainCount, 45);
    for (int m = 0; m < 45; ++m) {
        EXPECT_EQ(fine[m], 41234);
        EXPECT_EQ(plain[m], 41234);
    }
}

TEST(Filter16Bit, SaturatesInsteadOfWrapping) {
    std::vector<unsigned short> in(30, 40000);
    in[12] = 50000; // +10000 off the reference, weighted by 3: past 65535
    in[22] = 30000; // -10000, weighted by 5: far below 0
    const std::vector<double> triple = {0.0, 3.0, 0.0};
    const std::vector<double> quintuple = {0.0, 5.0, 0.0};
    std::vector<unsigned short> out(30);
    int outCount = 0;
    DataPrep_Filter_UnShortFine(in.data(), 30, triple.data(), 3, out.data(), &outCount, 0, 0);
    EXPECT_EQ(out[11], 65535);
    DataPrep_Filter_UnShort(in.data(), 30, triple.data(), 3, out.data(), &outCount);
    EXPECT_EQ(out[10], 65535);
    DataPrep_Filter_UnShortFine(in.data(), 30, quintuple.data(), 3, out.data(), &outCount, 0, 0);
    EXPECT_EQ(out[21], 0);
}

TEST(FilterLengths, BlocksNotLongerThanTheFilterGiveNoOutput) {
    const std::vector<double> taps(5, 0.2);
    const std::vector<int> rawIn(5, 100);
    const std::vector<unsigned short> storedIn(5, 100);
    std::vector<int> rawOut(5, 9);
    std::vector<unsigned short> storedOut(5, 9);
    for (int n : {5, 3}) {
        int a = 99, b = 99, c = 99;
        DataPrep_Filter_Int(rawIn.data(), n, taps.data(), 5, rawOut.data(), &a);
        DataPrep_Filter_UnShort(storedIn.data(), n, taps.data(), 5, storedOut.data(), &b);
        DataPrep_Filter_UnShortFine(storedIn.data(), n, taps.data(), 5, storedOut.data(), &c, 0, 0);
        EXPECT_EQ(a, n - 5);
        EXPECT_EQ(b, n - 5);
        EXPECT_EQ(c, n - 5);
    }
    EXPECT_EQ(std::count(rawOut.begin(), rawOut.end(), 9), 5);
    EXPECT_EQ(std::count(storedOut.begin(), storedOut.end(), 9), 5);
}

// Kernels of CFftFir's length and more are summed through their spectra:
// their sums may differ from the direct ones in the last bits, so a
// truncated output may be one step off where the exact sum lies within a
// millionth of a whole number. Shorter kernels give the direct sums exactly.
::testing::AssertionResult Truncated(double out, double exact, int order) {
    const double direct = std::trunc(exact);
    if (out == direct)
        return ::testing::AssertionSuccess();
    const bool nearEdge = std::abs(exact - std::round(exact)) < 1e-6 && std::abs(out - direct) == 1.0;
    if (order >= QEL::SignalPrep::CFftFir::kShortestKernel && nearEdge)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out << " where the sum is " << exact;
}

#define ExpectTruncated(out, exact, order) ASSERT_TRUE(Truncated((out), (exact), (order)))

// Symmetric taps take the folded path, and long ones the fast convolution
// (over several transforms and a last partial one; a block with fewer outputs
// than taps keeps the direct sums); reference sums here add every tap in
// order as the general path does. Both must give the same integers.
struct SymmetricCase {
    int order;
    int outputs;
    double tapLimit;
};

class FoldedTaps : public ::testing::TestWithParam<SymmetricCase> {};

TEST_P(FoldedTaps, MatchTapByTapSumsOnRandomData) {
    const auto [order, outputs, tapLimit] = GetParam();
    std::mt19937 rng(static_cast<unsigned>(order + outputs));
    std::uniform_real_distribution<double> tap(-tapLimit, tapLimit);
    std::vector<double> coeffs(order);
    for (int j = 0; j < (order + 1) / 2; ++j) {
        coeffs[j] = coeffs[order - 1 - j] = tap(rng);
    }
    const int n = outputs + order;
    std::uniform_int_distribution<int> raw(1000000, 9000000);
    std::uniform_int_distribution<int> stored(0, 65535);
    std::vector<int> rawIn(n);
    std::vector<unsigned short> storedIn(n);
    for (int i = 0; i < n; ++i) {
        rawIn[i] = raw(rng);
        storedIn[i] = static_cast<unsigned short>(stored(rng));
    }
    std::vector<int> rawOut(n);
    std::vector<unsigned short> storedOut(n);
    int rawCount = 0;
    int storedCount = 0;
    ASSERT_TRUE(DataPrep_Filter_Int(rawIn.data(), n, coeffs.data(), order, rawOut.data(), &rawCount));
    ASSERT_TRUE(DataPrep_Filter_UnShortFine(storedIn.data(), n, coeffs.data(), order, storedOut.data(),
                                            &storedCount, 1, 32768));
    ASSERT_EQ(rawCount, outputs);
    ASSERT_EQ(storedCount, outputs);
    const int h = order / 2;
    for (int m = 0; m < outputs; ++m) {
        double rawSum = 0.0;
        double storedSum = 0.0;
        for (int j = 0; j < order; ++j) {
            rawSum += coeffs[j] * rawIn[m + 2 * h - j];
            storedSum += coeffs[j] * (storedIn[m + 2 * h - j] - 32768.0);
        }
        ExpectTruncated(rawOut[m], std::clamp(rawSum, 0.0, 2147483647.0), order)
            << "order " << order << ", output " << m;
        ExpectTruncated(storedOut[m], std::clamp(32768.0 + storedSum, 0.0, 65535.0), order)
            << "order " << order << ", output " << m;
    }
}

// Several output chunks of the direct sums; the long kernels' taps are
// smaller so their sums stay within the raw range.
INSTANTIATE_TEST_SUITE_P(OddEvenAndLong, FoldedTaps,
                         ::testing::Values(SymmetricCase{1, 700, 0.5}, SymmetricCase{2, 700, 0.5},
                                           SymmetricCase{33, 700, 0.5}, SymmetricCase{70, 700, 0.5},
                                           SymmetricCase{71, 700, 0.5}, SymmetricCase{101, 700, 0.5},
                                           SymmetricCase{256, 256, 0.01}, SymmetricCase{257, 9000, 0.01},
                                           SymmetricCase{1137, 30011, 0.01}, SymmetricCase{1617, 25000, 0.01},
                                           SymmetricCase{1617, 1000, 0.01}),
                         [](const ::testing::TestParamInfo<SymmetricCase>& info) {
                             return "Order" + std::to_string(info.param.order) + "Outputs" +
                                    std::to_string(info.param.outputs);
                         });

// One tap off its mirror keeps the general path, with its exact sums.
TEST(FoldedTaps, NearlySymmetricTapsKeepTheGeneralPath) {
    const std::vector<double> taps = {0.25, 0.5, 0.25 + 1e-3};
    const std::vector<int> in = {1000, 3000, 2000, 7000, 5000, 4000};
    std::vector<int> out(6);
    int outCount = 0;
    ASSERT_TRUE(DataPrep_Filter_Int(in.data(), 6, taps.data(), 3, out.data(), &outCount));
    ASSERT_EQ(outCount, 3);
    for (int m = 0; m < 3; ++m) {
        const double sum = taps[0] * in[m + 2] + taps[1] * in[m + 1] + taps[2] * in[m];
        EXPECT_EQ(out[m], static_cast<int>(sum));
    }
}

// DataPrep_Filter_UnShort written out as the plain loop: tap j of input i
// reads in[h + i - j - 1], or in[i - j - 1] past the block end. Asymmetric
// taps keep every sum in tap order, so the outputs must match exactly.
struct UnShortCase {
    int order;
    int n;
};

class FilterUnShortSums : public ::testing::TestWithParam<UnShortCase> {};

TEST_P(FilterUnShortSums, MatchThePlainLoopUpToTheBlockEnd) {
    const auto [order, n] = GetParam();
    std::mt19937 rng(static_cast<unsigned>(order * 1000 + n));
    std::uniform_real_distribution<double> tap(-0.6, 0.9);
    std::vector<double> coeffs(order);
    for (double& c : coeffs) {
        c = tap(rng);
    }
    std::uniform_int_distribution<int> stored(20000, 45000);
    std::vector<unsigned short> in(n);
    for (unsigned short& v : in) {
        v = static_cast<unsigned short>(stored(rng));
    }
    std::vector<unsigned short> out(n);
    int outCount = 0;
    ASSERT_TRUE(DataPrep_Filter_UnShort(in.data(), n, coeffs.data(), order, out.data(), &outCount));
    ASSERT_EQ(outCount, n - order);
    int64_t sum = 0;
    int taken = 0;
    for (int i = 0; i < n; i += 5) {
        sum += in[i];
        ++taken;
    }
    const double ref = static_cast<unsigned short>(sum / taken);
    const int h = order / 2;
    for (int i = order; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < order; ++j) {
            const int k = h + i - j > n ? i - j : h + i - j;
            s += coeffs[j] * (in[k - 1] - ref);
        }
        const double level = std::clamp(ref + s, 0.0, 65535.0);
        ExpectTruncated(out[i - order], level, order) << "order " << order << ", input " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(OrdersAndBlocks, FilterUnShortSums,
                         ::testing::Values(UnShortCase{2, 9}, UnShortCase{5, 6}, UnShortCase{5, 40},
                                           UnShortCase{33, 283}, UnShortCase{70, 700}, UnShortCase{101, 351},
                                           UnShortCase{301, 1000}, UnShortCase{1617, 20000},
                                           UnShortCase{1137, 2000}),
                         [](const ::testing::TestParamInfo<UnShortCase>& info) {
                             return "Order" + std::to_string(info.param.order) + "Block" +
                                    std::to_string(info.param.n);
                         });

} // namespace
