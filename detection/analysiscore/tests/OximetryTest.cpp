// SpO2 artefacts as gaps, and desaturations found against the baseline before them.
#include "detection/analysiscore/CDesaturationFinder.h"
#include "detection/analysiscore/CSpo2Series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace QEL::AnalysisCore {
namespace {

// A night of whole-percent values, one per second.
class Trace {
public:
    explicit Trace(int seconds, int level = 96) : m_v(seconds, static_cast<unsigned short>(level)) {}
    // Linear fall from the level at `at` to `nadir` over `fall` s, then a linear
    // rise to `back` over `rise` s, rounded as an oximeter shows it.
    Trace& Dip(int at, int fall, int nadir, int rise, int back) {
        // The starting level is read before anything is written. `fall` must be at least 1, as it
        // is a divisor, and at + fall + rise must lie inside the trace, since the writes are not
        // range checked.
        const double from = m_v[at];
        for (int i = 0; i <= fall; ++i) {
            m_v[at + i] = static_cast<unsigned short>(std::lround(from + (nadir - from) * i / fall));
        }
        for (int i = 1; i <= rise; ++i) {
            // The cast keeps the division in floating point; with integers the rise would go in
            // truncated steps.
            m_v[at + fall + i] =
                static_cast<unsigned short>(std::lround(nadir + double(back - nadir) * i / rise));
        }
        // Carries the new level on through the samples that still hold the old one and stops at
        // the first other value, so changes already made further on survive. Dip(200, 20, 91, 20,
        // 95) reaches 95 at second 240 and sets 241 onwards to 95.
        for (int i = at + fall + rise + 1; i < static_cast<int>(m_v.size()) && m_v[i] == from; ++i) {
            m_v[i] = static_cast<unsigned short>(back);
        }
        return *this;
    }
    Trace& Set(int at, int count, int value) {
        for (int i = at; i < at + count; ++i) {
            m_v[i] = static_cast<unsigned short>(value);
        }
        return *this;
    }
    // Repeats each second's value `rate` times and passes it through CSpo2Series, so the finder
    // tests work on data whose artefacts have already become gaps.
    std::vector<float> Series(int rate = 1) const {
        CSpo2Series series(rate);
        std::vector<unsigned short> samples;
        for (unsigned short v : m_v) {
            samples.insert(samples.end(), rate, v);
        }
        series.Append(samples.data(), static_cast<int>(samples.size()));
        return series.Values();
    }

private:
    std::vector<unsigned short> m_v;
};

// The limits are the drop in percent and the shortest and longest duration in seconds. The false
// leaves out a dip still open when the trace ends.
std::vector<Desaturation> Find(const Trace& trace, double drop = 4, double minS = 5, double maxS = 180) {
    return CDesaturationFinder({drop, minS, maxS}).Find(trace.Series(), false);
}

TEST(Spo2Series, TurnsOutOfRangeValuesAndJumpsIntoGaps) {
    Trace trace(20);
    // 88 is a plausible saturation and is refused only for falling 8 in one second. The 96 after
    // each artefact must be accepted again, so a refused value may not become the new reference.
    trace.Set(3, 2, 0).Set(7, 1, 101).Set(9, 1, 127).Set(12, 1, 88).Set(15, 1, 49);
    const std::vector<float> v = trace.Series();
    const std::vector<int> gaps = {3, 4, 7, 9, 12, 15};
    for (int i = 0; i < 20; ++i) {
        const bool gap = std::find(gaps.begin(), gaps.end(), i) != gaps.end();
        EXPECT_EQ(CSpo2Series::IsGap(v[i]), gap) << "second " << i;
    }
}

TEST(Spo2Series, AllowsFourPercentPerSecondSinceTheLastGoodValue) {
    // The dropout at second 2 leaves 92 at second 1 as the last good value, so 85 may use two
    // seconds' allowance, 7 out of 8. 80 is then 5 below 85 after a single second, one too many.
    Trace trace(6);
    trace.Set(1, 1, 92).Set(2, 1, 0).Set(3, 1, 85).Set(4, 1, 80);
    const std::vector<float> v = trace.Series();
    EXPECT_FLOAT_EQ(v[1], 92.0f); // 4 in one second
    EXPECT_TRUE(CSpo2Series::IsGap(v[2]));
    EXPECT_FLOAT_EQ(v[3], 85.0f); // 7 over two seconds
    EXPECT_TRUE(CSpo2Series::IsGap(v[4]));
}

TEST(Spo2Series, AveragesTheGoodSamplesOfEachSecondAtHigherRates) {
    CSpo2Series series(4);
    const unsigned short first[] = {96, 96, 0, 93};
    const unsigned short second[] = {92, 92};
    series.Append(first, 4);
    series.Append(second, 2);
    // Two samples at rate 4 fill half a second. The gap spends 0.5 s closing it and the remaining
    // 3 s become three gaps, so 1 + 1 + 3 = 5 seconds.
    series.AppendGap(3.5); // the half second in progress closes and takes half of it
    ASSERT_EQ(series.Seconds(), 5);
    // The 0 is left out of the mean: (96 + 96 + 93) / 3 = 95.
    EXPECT_FLOAT_EQ(series.Values()[0], 95.0f);
    EXPECT_FLOAT_EQ(series.Values()[1], 92.0f);
    EXPECT_TRUE(CSpo2Series::IsGap(series.Values()[4]));
}

TEST(DesaturationFinder, FindsADipWithItsBaselineNadirAndLastValue) {
    Trace trace(400);
    // The fall is 0.25 per second and halves round up: second 202 is 95.5, shown as 96, and second
    // 219 is 91.25, shown as 91. The rise first shows 95 at second 238 and never returns to 96, so
    // the dip must end without regaining its baseline.
    trace.Dip(200, 20, 91, 20, 95);
    const std::vector<Desaturation> found = Find(trace);
    ASSERT_EQ(found.size(), 1u);
    const Desaturation& d = found[0];
    EXPECT_EQ(d.initial, 96);
    EXPECT_EQ(d.lowest, 91);
    EXPECT_EQ(d.last, 95);
    EXPECT_GE(d.nadir, 219); // the first second that rounds to 91
    EXPECT_LE(d.nadir, 220);
    // The last value at the baseline: 96 until the fall rounds below it.
    EXPECT_GE(d.start, 200);
    EXPECT_LE(d.start, 202);
    EXPECT_LE(d.end, 240);
    EXPECT_GE(d.end, 236);
}

// `fall` and `rise` are seconds and shape the dip; `drop`, `minS` and `maxS` are the finder's
// limits; `expected` is the number of dips reported.
struct RuleCase {
    std::string name;
    int nadir;
    int fall;
    int rise;
    double drop;
    double minS;
    double maxS;
    int expected;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class DesaturationRules : public testing::TestWithParam<RuleCase> {};

TEST_P(DesaturationRules, ReportsOnlyDipsDeepAndLongEnough) {
    const RuleCase& c = GetParam();
    Trace trace(600);
    trace.Dip(300, c.fall, c.nadir, c.rise, 96);
    EXPECT_EQ(static_cast<int>(Find(trace, c.drop, c.minS, c.maxS).size()), c.expected);
}

// The first two cases share one dip of 96 - 93 = 3 and differ only in the drop asked for. The
// others are 6 deep and turn on length: 4 + 3 = 7 s against a minimum of 10, 60 + 60 = 120 s
// against a maximum of 90, and 60 s inside 10 to 100.
INSTANTIATE_TEST_SUITE_P(Cases, DesaturationRules,
                         testing::Values(RuleCase{"ThreePercentAtFour", 93, 15, 10, 4, 5, 180, 0},
                                         RuleCase{"ThreePercentAtThree", 93, 15, 10, 3, 5, 180, 1},
                                         RuleCase{"ShorterThanTheMinimum", 90, 4, 3, 4, 10, 180, 0},
                                         RuleCase{"LongerThanTheMaximum", 90, 60, 60, 4, 5, 90, 0},
                                         RuleCase{"WithinBothLimits", 90, 30, 30, 4, 10, 100, 1}),
                         [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST(DesaturationFinder, IgnoresDropoutsImpossibleValuesAndOneSecondSpikes) {
    Trace trace(600);
    // The two one-second spikes test different stages. 90 is 6 below its neighbours, so the series
    // already makes it a gap. 92 is exactly 4 below, which the series accepts, so the finder
    // itself has to refuse it.
    trace.Set(150, 30, 0)
        .Set(250, 1, 101)
        .Set(260, 1, 127)
        .Set(300, 1, 90)
        .Set(400, 1, 92)
        .Set(450, 20, 50 - 1);
    EXPECT_TRUE(Find(trace).empty());
}

TEST(DesaturationFinder, DropsADipThatAGapCutsAndMeasuresTheNextFromItsOwnBaseline) {
    Trace trace(900);
    // The zeros must come after the dip, which would otherwise overwrite them. They fall at
    // seconds 212 to 214, before the nadir at 220.
    trace.Dip(200, 20, 90, 20, 96).Set(212, 3, 0); // probe off in the fall
    // The step of 3 is small enough to pass as a value and too small to count as a desaturation.
    // The later dip has to be drawn after it, because Dip takes its starting level from the trace.
    trace.Set(400, 500, 93);                       // the level moves down for good ...
    trace.Dip(700, 20, 88, 20, 93);                // ... and a dip comes from the new level
    const std::vector<Desaturation> found = Find(trace);
    ASSERT_EQ(found.size(), 1u);
    // Measured from the old level the dip would start at 96; 93 shows that the baseline followed
    // the step.
    EXPECT_EQ(found[0].initial, 93);
    EXPECT_EQ(found[0].lowest, 88);
}

TEST(DesaturationFinder, SeparatesDipsInARowAndReportsAnOpenOneOnlyWhenAsked) {
    Trace trace(700);
    // The third dip reaches 90 at second 680 and stays there to second 699, the last of the trace,
    // so it never recovers.
    trace.Dip(200, 20, 90, 15, 96).Dip(260, 20, 89, 15, 96).Dip(650, 30, 90, 19, 90);
    const std::vector<Desaturation> closed = CDesaturationFinder({4, 5, 180}).Find(trace.Series(), false);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_LE(closed[0].end, closed[1].start);
    const std::vector<Desaturation> withOpen = CDesaturationFinder({4, 5, 180}).Find(trace.Series(), true);
    ASSERT_EQ(withOpen.size(), 3u);
    // An open dip is returned only on request and is marked as not complete, so callers can tell
    // it from a finished one.
    EXPECT_FALSE(withOpen[2].complete);
}

} // namespace
} // namespace QEL::AnalysisCore
