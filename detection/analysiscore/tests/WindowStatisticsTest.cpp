// Envelopes over windows and running quantiles, against plain computations.
#include "detection/analysiscore/CRunningQuantile.h"
#include "detection/analysiscore/CWindowEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace QEL::AnalysisCore {
namespace {

// One measure and the value it must give; every case is fed the same samples.
struct EnvelopeCase {
    std::string name;
    EnvelopeMeasure measure;
    // Of the window {3, -4, 0, 1}.
    double expected;
};

void PrintTo(const EnvelopeCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowEnvelope : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(WindowEnvelope, MeasuresEachFullWindowAndCarriesTheRestToTheNextCall) {
    // Windows of four samples. The first call brings three, so nothing comes out; the second
    // completes {3, -4, 0, 1} with its first sample and leaves its two fives pending.
    CWindowEnvelope envelope(4, GetParam().measure);
    const double first[] = {3.0, -4.0, 0.0};
    const double second[] = {1.0, 5.0, 5.0};
    std::vector<double> out;
    envelope.Process(first, 3, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(envelope.Pending(), 3);
    envelope.Process(second, 3, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], GetParam().expected, 1e-12);
    EXPECT_EQ(envelope.Pending(), 2);
}

// By hand: the squares add up to 9 + 16 + 0 + 1 = 26, the absolute values to 8 over 4 samples, the
// largest absolute value is 4, and the range runs from -4 to 3.
INSTANTIATE_TEST_SUITE_P(Measures, WindowEnvelope,
                         testing::Values(EnvelopeCase{"Rms", EnvelopeMeasure::Rms, std::sqrt(26.0 / 4.0)},
                                         EnvelopeCase{"MeanAbs", EnvelopeMeasure::MeanAbs, 2.0},
                                         EnvelopeCase{"PeakAbs", EnvelopeMeasure::PeakAbs, 4.0},
                                         EnvelopeCase{"PeakToPeak", EnvelopeMeasure::PeakToPeak, 7.0}),
                         [](const testing::TestParamInfo<EnvelopeCase>& info) { return info.param.name; });

TEST(WindowEnvelope, ForgetsTheWindowInProgressOnReset) {
    CWindowEnvelope envelope(2, EnvelopeMeasure::PeakAbs);
    std::vector<double> out;
    const double big[] = {100.0};
    const double small[] = {1.0, 2.0};
    envelope.Process(big, 1, out);
    // Without the reset the 100 would pair with the 1, and the output would be 100 with the 2 left
    // pending.
    envelope.Reset();
    envelope.Process(small, 2, out);
    EXPECT_EQ(out, std::vector<double>{2.0});
}

TEST(RunningQuantile, AgreesWithSortingTheLastValues) {
    std::mt19937 rng(5);
    // With ties, dropping the oldest value must remove one copy of it and leave its equals in
    // place.
    std::uniform_int_distribution<int> value(0, 50); // many ties
    CRunningQuantile running(37);
    std::vector<double> all;
    for (int i = 0; i < 500; ++i) {
        const double v = value(rng);
        all.push_back(v);
        running.Push(v);
        // Until 37 values have been pushed, the window is everything so far.
        std::vector<double> window(all.end() - std::min<std::ptrdiff_t>(37, all.size()), all.end());
        std::sort(window.begin(), window.end());
        ASSERT_EQ(running.Size(), static_cast<int>(window.size()));
        for (double q : {0.0, 0.1, 0.5, 1.0}) {
            // The quantile is interpolated between neighbouring ranks. For 37 values and q = 0.1
            // the rank is 3.6, so the result lies 0.6 of the way from window[3] to window[4]. At q
            // = 1 the upper index is held at the last value.
            const double rank = q * (window.size() - 1);
            const std::size_t lo = static_cast<std::size_t>(rank);
            const std::size_t hi = std::min(lo + 1, window.size() - 1);
            const double expected = window[lo] + (rank - lo) * (window[hi] - window[lo]);
            ASSERT_DOUBLE_EQ(running.Quantile(q), expected) << "value " << i << ", q " << q;
        }
    }
}

TEST(RunningQuantile, IgnoresNaNAndAnswersZeroWhenEmpty) {
    CRunningQuantile running(3);
    EXPECT_EQ(running.Median(), 0.0);
    // A NaN compares false with every number and so has no place in a sorted order; it must be
    // dropped at the door.
    running.Push(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(running.IsEmpty());
    running.Push(4.0);
    running.Push(2.0);
    // With two values the median is the point halfway between them.
    EXPECT_EQ(running.Median(), 3.0);
    running.Clear();
    EXPECT_TRUE(running.IsEmpty());
}

} // namespace
} // namespace QEL::AnalysisCore
