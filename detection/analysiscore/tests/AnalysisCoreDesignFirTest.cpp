/*
 * Designs FIR taps through AnalysisCore_DesignFir and judges them by filtering cosines, not by
 * comparing the taps with stored values. Band edges and test frequencies are fractions of Nyquist,
 * so 1.0 is half the sampling rate. One table lists designs that must succeed, with the
 * frequencies they keep and stop; another lists arguments that must be refused without touching
 * the caller's array. MeasuredGain links the two views: it turns a set of taps into the gain at
 * one frequency.
 */
#include "detection/analysiscore/AnalysisCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Amplitude that a long sine of the given frequency (fraction of Nyquist)
// keeps after running through the filter, measured on the settled output.
double MeasuredGain(const std::vector<double>& coeffs, double fractionOfNyquist) {
    const int taps = static_cast<int>(coeffs.size());
    const int length = taps + 4000;
    std::vector<double> input(length);
    for (int i = 0; i < length; ++i) {
        input[i] = std::cos(std::numbers::pi * fractionOfNyquist * i);
    }
    double peak = 0.0;
    // Starting at `taps` keeps the oldest index i - j at 1 or more, so each sum sees a full window
    // and the start of the cosine never counts as a transient.
    for (int i = taps; i < length; ++i) {
        double y = 0.0;
        for (int j = 0; j < taps; ++j) {
            y += coeffs[j] * input[i - j];
        }
        // At frequency 0 the input is constantly 1, so the peak is the absolute sum of the taps.
        peak = std::max(peak, std::abs(y));
    }
    return peak;
}

struct ResponseCase {
    std::string name;
    double low;
    double high;
    int order;
    int kind;
    std::vector<double> passAt; // gain within 2 % of 1
    std::vector<double> stopAt; // gain below -40 dB
};

void PrintTo(const ResponseCase& c, std::ostream* os) {
    *os << c.name;
}

class DesignFirResponse : public testing::TestWithParam<ResponseCase> {};

TEST_P(DesignFirResponse, PassesItsBandAndStopsTheRest) {
    const ResponseCase& c = GetParam();
    std::vector<double> coeffs(c.order, 0.0);
    // A failed design would leave only the zeros from above, so the test stops here instead of
    // measuring them.
    ASSERT_EQ(AnalysisCore_DesignFir(c.low, c.high, c.order, coeffs.data(), c.kind), 1);
    for (double f : c.passAt) {
        EXPECT_NEAR(MeasuredGain(coeffs, f), 1.0, 0.02) << "pass frequency " << f;
    }
    for (double f : c.stopAt) {
        // The gain is an amplitude ratio: 20 * log10(0.01) = -40 dB.
        EXPECT_LT(MeasuredGain(coeffs, f), 0.01) << "stop frequency " << f;
    }
    // With 101 taps, n runs from 0 to 49 and meets taps 100 down to 51; tap 50 is its own mirror.
    for (int n = 0; n < c.order / 2; ++n) {
        EXPECT_DOUBLE_EQ(coeffs[n], coeffs[c.order - 1 - n]) << "linear phase, tap " << n;
    }
}

// The clamped edge is 0.9 * 9 / 7, about 1.157, and must meet the same limits as the case whose
// high edge is exactly 1.0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DesignFirResponse,
    testing::Values(ResponseCase{"LowPassKind0", 0.0, 0.28, 101, 0, {0.0, 0.1, 0.2}, {0.4, 0.6, 0.9}},
                    ResponseCase{"LowPassKind2WithZeroLowEdge", 0.0, 0.5, 71, 2, {0.0, 0.3}, {0.7, 0.95}},
                    ResponseCase{"BandPassKind0", 0.1, 0.3, 101, 0, {0.2}, {0.0, 0.45, 0.8}},
                    ResponseCase{"BandPassKind2", 0.2, 0.5, 101, 2, {0.3, 0.4}, {0.0, 0.05, 0.7}},
                    ResponseCase{"HighPassWhenHighEdgeIsNyquist", 0.4, 1.0, 101, 2, {0.7, 0.9}, {0.0, 0.2}},
                    ResponseCase{
                        "EdgeAboveNyquistIsClamped", 0.4, 0.9 * 9.0 / 7.0, 101, 2, {0.7, 0.9}, {0.0, 0.2}},
                    ResponseCase{"LongKComplexBand", 0.02, 0.2, 255, 0, {0.1}, {0.0, 0.4}}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return info.param.name; });

TEST(DesignFir, EyeMovementBandKeepsLowFrequenciesAndCutsAboveItsHighEdge) {
    // 0.5-35 Hz at 250 Hz with 101 taps: the low edge is below what 101 taps
    // resolve, so slow movements still pass while everything above 35 Hz goes.
    std::vector<double> coeffs(101);
    // Nyquist is 125 Hz here, so the edges are 0.5 / 125 = 0.004 and 35 / 125 = 0.28.
    ASSERT_EQ(AnalysisCore_DesignFir(0.004, 0.28, 101, coeffs.data(), 0), 1);
    EXPECT_NEAR(MeasuredGain(coeffs, 0.08), 1.0, 0.03);
    // 101 taps separate frequencies about 2 / 101 = 0.02 of Nyquist apart, five times this edge,
    // so only a loose lower limit is asked.
    EXPECT_GT(MeasuredGain(coeffs, 0.004), 0.5);
    EXPECT_LT(MeasuredGain(coeffs, 0.5), 0.01);
}

struct RefusalCase {
    std::string name;
    double low;
    double high;
    int order;
    int kind;
    bool nullArray;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class DesignFirRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(DesignFirRefusal, ReturnsZeroAndLeavesTheArrayAlone) {
    const RefusalCase& c = GetParam();
    // The array is longer than any order in the table, and 7.0 marks it: a refusal that comes
    // after some taps were written, or after clearing the array, shows up.
    std::vector<double> coeffs(16, 7.0);
    EXPECT_EQ(AnalysisCore_DesignFir(c.low, c.high, c.order, c.nullArray ? nullptr : coeffs.data(), c.kind),
              0);
    for (double v : coeffs) {
        EXPECT_EQ(v, 7.0);
    }
}

// NaN needs its own case because every ordered comparison with it is false, so a test such as low
// >= high would let it through.
INSTANTIATE_TEST_SUITE_P(BadArguments, DesignFirRefusal,
                         testing::Values(RefusalCase{"NullArray", 0.0, 0.5, 15, 0, true},
                                         RefusalCase{"ZeroOrder", 0.0, 0.5, 0, 0, false},
                                         RefusalCase{"UnknownKind", 0.0, 0.5, 15, 5, false},
                                         RefusalCase{"FixedTableKind", 0.0, 0.5, 15, 9, false},
                                         RefusalCase{"EmptyBand", 0.3, 0.3, 15, 2, false},
                                         RefusalCase{"BothEdgesAboveNyquist", 1.2, 1.5, 15, 2, false},
                                         RefusalCase{"NotANumber", std::nan(""), 0.5, 15, 0, false}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

} // namespace
