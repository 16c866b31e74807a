// The desaturation detector through its exported interface, on SpO2 traces
// built in the test at the default tables' rate of one value per second.
#include "detection/spo2detect/CSpo2DetectorHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace QEL::Spo2Detect {
namespace {

// Seconds in an hour and, at one value per second, also the samples in a block.
constexpr int kHour = 3600;

// Whole-percent SpO2, one value per second, at 96 % unless shaped.
class Trace {
public:
    explicit Trace(int seconds) : m_v(seconds, 96) {}
    // Linear fall to `nadir` over `fall` s, linear rise to `back` over `rise` s.
    Trace& Dip(int at, int fall, int nadir, int rise, int back) {
        // The fall starts from whatever value stands at `at`, so a dip can follow an earlier one
        // that ended lower. The caller must keep at + fall + rise inside the trace, as nothing
        // checks it.
        const double from = m_v[at];
        for (int i = 0; i <= fall; ++i) {
            m_v[at + i] = static_cast<unsigned short>(std::lround(from + (nadir - from) * i / fall));
        }
        // Starts at 1 because the fall has already written the nadir; the cast to double keeps the
        // fraction for lround to round.
        for (int i = 1; i <= rise; ++i) {
            m_v[at + fall + i] =
                static_cast<unsigned short>(std::lround(nadir + double(back - nadir) * i / rise));
        }
        // Carries the end value on, so that a dip ending at 95 stays at 95 instead of leaping back
        // to 96. It stops at the first sample that differs from the starting value, which leaves
        // shapes set further on untouched.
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
    const std::vector<unsigned short>& Samples() const { return m_v; }

private:
    std::vector<unsigned short> m_v;
};

// Fields stand in the argument order of Spo2Detect_SetParams, maximum before minimum; the brace
// lists in the cases below rely on it.
struct Rules {
    int rate = 1;
    int odPercent = 4;
    int maxOdMs = 180000;
    int minOdMs = 5000;
};

// Fed as the pass feeds it: one-hour blocks.
std::vector<Spo2Event> Detect(const Trace& trace, const Rules& rules = {}) {
    CSpo2DetectorHandle detector;
    EXPECT_EQ(Spo2Detect_SetParams(detector.get(), rules.rate, rules.odPercent, rules.maxOdMs, rules.minOdMs),
              1);
    const std::vector<unsigned short>& v = trace.Samples();
    // The last block may be shorter: 7200 samples make two full blocks, 600 samples a single one
    // of 600.
    for (std::size_t at = 0; at < v.size(); at += kHour) {
        const int n = static_cast<int>(std::min<std::size_t>(kHour, v.size() - at));
        EXPECT_EQ(Spo2Detect_PutData(detector.get(), v.data() + at, n), 1);
    }
    const Spo2Result* result = Spo2Detect_GetResult(detector.get());
    if (result == nullptr) {
        ADD_FAILURE() << "no result";
        return {};
    }
    // Copies the events, because the detector frees its results when this function returns. With
    // no events the pointer is null and the count 0, which gives an empty vector.
    return std::vector<Spo2Event>(result->events, result->events + result->count);
}

TEST(Spo2Detection, ReportsADipWithItsBaselineNadirAndLastValue) {
    Trace trace(600);
    // Falling by 0.25 % a second, the values round to 96 up to second 302 (95.5 rounds up) and to
    // 95 from 303. Rising by 0.2 % a second from the nadir at 320, they first round to 95 at 338
    // (94.6). The expected times below come from this.
    trace.Dip(300, 20, 91, 20, 95);
    const std::vector<Spo2Event> events = Detect(trace);
    ASSERT_EQ(events.size(), 1u);
    const Spo2Event& e = events[0];
    EXPECT_EQ(e.number, 1);
    EXPECT_EQ(e.initial, 96);
    EXPECT_EQ(e.lowest, 91);
    EXPECT_EQ(e.last, 95);
    // Starts at the last 96 before the fall and ends on the first 95 of the recovery.
    EXPECT_NEAR(e.offset, 302000, 2000);
    EXPECT_NEAR(e.offset + e.duration, 338000, 2000);
    EXPECT_GT(e.nadirOffset, e.offset);
    EXPECT_LT(e.nadirOffset, e.offset + e.duration);
}

struct RuleCase {
    std::string name;
    int nadir;
    int fall;
    int rise;
    Rules rules;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class Spo2Rules : public testing::TestWithParam<RuleCase> {};

TEST_P(Spo2Rules, ReportOnlyDipsDeepAndLongEnough) {
    const RuleCase& c = GetParam();
    Trace trace(900);
    // Returns fully to 96, so a case's dip lasts about fall + rise seconds.
    trace.Dip(400, c.fall, c.nadir, c.rise, 96);
    EXPECT_EQ(static_cast<int>(Detect(trace, c.rules).size()), c.expected);
}

// The lengths are chosen around the limits: 5 + 4 s is under a minimum of 15 s, 60 + 60 s is over
// a maximum of 60 s, and 20 + 20 s lies between. In MinimumAboveMaximum the dip of about 25 s
// would be too long for the 10 s maximum, so finding it shows that the defaults took over.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spo2Rules,
    testing::Values(RuleCase{"ThreePercentAtFour", 93, 15, 10, {1, 4, 180000, 5000}, 0},
                    RuleCase{"ThreePercentAtThree", 93, 15, 10, {1, 3, 180000, 5000}, 1},
                    RuleCase{"ShorterThanMinOd", 90, 5, 4, {1, 4, 180000, 15000}, 0},
                    RuleCase{"LongerThanMaxOd", 88, 60, 60, {1, 4, 60000, 5000}, 0},
                    RuleCase{"BetweenMinAndMaxOd", 88, 20, 20, {1, 4, 60000, 5000}, 1},
                    // No rule row: 0, 0, 0 are the defaults 4 %, 5 s, 180 s.
                    RuleCase{"NoRuleRowFindsAFourPercentDip", 92, 15, 10, {1, 0, 0, 0}, 1},
                    RuleCase{"NoRuleRowIgnoresAThreePercentDip", 93, 15, 10, {1, 0, 0, 0}, 0},
                    // A minimum above the maximum takes both defaults.
                    RuleCase{"MinimumAboveMaximum", 90, 15, 10, {1, 4, 10000, 20000}, 1},
                    RuleCase{"PercentOutOfRangeIsFour", 93, 15, 10, {1, 11, 180000, 5000}, 0},
                    RuleCase{"UnknownRateIsOnePerSecond", 90, 15, 10, {-1, 4, 180000, 5000}, 1}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST(Spo2Detection, FindsNothingInDropoutsImpossibleValuesAndSpikes) {
    Trace trace(1200);
    // The zeros, 101 and 127 lie outside 50 to 100 %. The 89 is a jump of 7 % in one second. The
    // 92 is exactly 4 % down, which is not more than 4 % per second, but it lasts far less than
    // the 5 s minimum.
    trace.Set(200, 40, 0).Set(400, 1, 101).Set(500, 3, 127).Set(600, 1, 89).Set(700, 1, 92).Set(800, 60, 0);
    EXPECT_TRUE(Detect(trace).empty());
}

TEST(Spo2Detection, PlacesEventsOfLaterBlocksFromTheFirstSampleAndKeepsAMissingHour) {
    Trace trace(2 * kHour);
    trace.Dip(kHour + 100, 20, 90, 20, 96);
    const std::vector<Spo2Event> events = Detect(trace);
    ASSERT_EQ(events.size(), 1u);
    // The dip begins 100 s into the second block, 3600 + 100 = 3700 s after the first sample; a
    // time counted from the block would be near 100000.
    EXPECT_NEAR(events[0].offset, 3700000, 2000);

    // The same second hour after an hour that could not be read.
    CSpo2DetectorHandle detector;
    // No SetParams here: a new detector already works with the default rules at one sample per
    // second.
    Spo2Detect_PutData(detector.get(), trace.Samples().data(), kHour);
    EXPECT_EQ(Spo2Detect_PutData(detector.get(), nullptr, 0), 1);
    Spo2Detect_PutData(detector.get(), trace.Samples().data() + kHour, kHour);
    const Spo2Result* result = Spo2Detect_GetResult(detector.get());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->count, 1);
    // The unread block adds 3600 s to the clock, so the same dip moves by exactly 3600000 ms.
    EXPECT_EQ(result->events[0].offset, events[0].offset + 3600000);
}

TEST(Spo2Detection, AveragesFasterChannelsToOneValuePerSecond) {
    Trace trace(600);
    trace.Dip(300, 20, 90, 20, 96);
    std::vector<unsigned short> twice;
    // Each value is doubled, so the mean of every pair is the original value and the series per
    // second matches the trace.
    for (unsigned short v : trace.Samples()) {
        twice.push_back(v);
        twice.push_back(v);
    }
    CSpo2DetectorHandle detector;
    ASSERT_EQ(Spo2Detect_SetParams(detector.get(), 2, 4, 180000, 5000), 1);
    Spo2Detect_PutData(detector.get(), twice.data(), static_cast<int>(twice.size()));
    const Spo2Result* result = Spo2Detect_GetResult(detector.get());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->count, 1);
    // Counting samples as seconds would put the start near 600 s instead of 300 s.
    EXPECT_EQ(result->events[0].offset, Detect(trace)[0].offset);
}

TEST(Spo2Interface, RefusesNullHandlesNegativeCountsAndAbsurdRatesWithoutChangingAnything) {
    EXPECT_EQ(Spo2Detect_SetParams(nullptr, 1, 4, 180000, 5000), 0);
    EXPECT_EQ(Spo2Detect_PutData(nullptr, nullptr, 0), 0);
    EXPECT_EQ(Spo2Detect_GetResult(nullptr), nullptr);
    Spo2Detect_DestroyObject(nullptr);

    Trace trace(600);
    trace.Dip(300, 20, 90, 20, 96);
    CSpo2DetectorHandle detector;
    // Fed before the refused calls, so that the count at the end can show whether one of them
    // touched the data: an accepted SetParams would have discarded these samples and left no
    // event.
    ASSERT_EQ(Spo2Detect_PutData(detector.get(), trace.Samples().data(), 600), 1);
    EXPECT_EQ(Spo2Detect_SetParams(detector.get(), 0, 4, 180000, 5000), 0);
    EXPECT_EQ(Spo2Detect_SetParams(detector.get(), -2, 4, 180000, 5000), 0);
    EXPECT_EQ(Spo2Detect_SetParams(detector.get(), 10001, 4, 180000, 5000), 0);
    EXPECT_EQ(Spo2Detect_PutData(detector.get(), trace.Samples().data(), -1), 0);
    const Spo2Result* result = Spo2Detect_GetResult(detector.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->count, 1);
}

TEST(Spo2Interface, GivesTheSameResultTwiceAndKeepsEveryResultUntilDestroyed) {
    Trace trace(1200);
    trace.Dip(300, 20, 90, 20, 96).Dip(900, 20, 91, 20, 96);
    CSpo2DetectorHandle detector;
    // Only the first 600 samples go in, so the dip at 900 is not yet known to the first result.
    Spo2Detect_PutData(detector.get(), trace.Samples().data(), 600);
    const Spo2Result* first = Spo2Detect_GetResult(detector.get());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->count, 1);
    // A copy by value, to compare with what the first result still holds after the second one is
    // made.
    const Spo2Event kept = first->events[0];
    // Compares the pointers: without new data the stored result itself comes back, not an equal
    // new one.
    EXPECT_EQ(Spo2Detect_GetResult(detector.get()), first);
    Spo2Detect_PutData(detector.get(), trace.Samples().data() + 600, 600);
    const Spo2Result* second = Spo2Detect_GetResult(detector.get());
    ASSERT_EQ(second->count, 2);
    EXPECT_EQ(first->count, 1); // still readable
    EXPECT_EQ(first->events[0].offset, kept.offset);
    // The second search covers the whole night again, so the first dip is found once more at the
    // same place.
    EXPECT_EQ(second->events[0].offset, kept.offset);
}

TEST(Spo2Interface, ReportsNothingForAnEmptyNightAndCanBeDestroyedWithoutAResult) {
    // Created and destroyed with no call in between.
    CSpo2DetectorHandle unused;
    CSpo2DetectorHandle detector;
    // One missing hour makes the series a gap with no values to search, which still has to give a
    // result object, with count 0 and a null array.
    EXPECT_EQ(Spo2Detect_PutData(detector.get(), nullptr, 0), 1);
    const Spo2Result* result = Spo2Detect_GetResult(detector.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->count, 0);
    EXPECT_EQ(result->events, nullptr);
}

} // namespace
} // namespace QEL::Spo2Detect
