// The leg-movement detector through its exported interface, on leg EMG
// built in the test (one step per microvolt around 32768) and fed in chunks
// as the leg pass feeds it.
#include "detection/legdetect/CLegDetectorHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace QEL::LegDetect {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Two leg channels of resting EMG (1 uV noise) with bursts whose rectified
// mean lies `uv` above rest.
class Legs {
public:
    // The fixed seed gives the same noise on every run. The second leg goes on from where the
    // generator stands after the first, so the two differ.
    Legs(double seconds, int rate = 250) : m_rate(rate) {
        const std::size_t n = static_cast<std::size_t>(seconds * rate);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (auto* leg : {&m_first, &m_second}) {
            leg->resize(n);
            for (double& v : *leg) {
                v = noise(random);
            }
        }
    }
    // Adds to what is already there, so calls can be chained; a part beyond the end of the
    // recording is cut off. With `uv` at 30 the sine peaks at about 47.1.
    Legs& Burst(int side, double start, double duration, double uv = 30.0, double phase = 0.0) {
        std::vector<double>& leg = side == 1 ? m_first : m_second;
        const double amplitude = uv * kPi / 2.0; // a sine's mean absolute value is 2/pi of its peak
        const auto from = static_cast<std::size_t>(std::lround(start * m_rate));
        const auto to = static_cast<std::size_t>(std::lround((start + duration) * m_rate));
        for (std::size_t i = from; i < to && i < leg.size(); ++i) {
            // The angle counts from sample 0, not from the start of the burst. A burst at 60 s
            // with phase 0 therefore begins on a sample where the sine is zero, which looks like
            // rest.
            leg[i] += amplitude * std::sin(2.0 * kPi * 60.0 * static_cast<double>(i) / m_rate + phase);
        }
        return *this;
    }
    std::vector<unsigned short> Stored(int side) const {
        const std::vector<double>& leg = side == 1 ? m_first : m_second;
        std::vector<unsigned short> out(leg.size());
        for (std::size_t i = 0; i < leg.size(); ++i) {
            // Rounds to whole microvolts without clamping, so the sum has to stay within the range
            // of 16 bits.
            out[i] = static_cast<unsigned short>(std::lround(32768.0 + leg[i]));
        }
        return out;
    }
    int Rate() const { return m_rate; }

private:
    int m_rate;
    std::vector<double> m_first, m_second;
};

// The same values as the defaults in LegSettings, so a test names only the rules it changes.
struct Rules {
    int sensibility = 50;
    int singleMin = 500;
    int singleMax = 10000;
    int plmsMinNumber = 4;
    int plmsMin = 5000;
    int plmsMax = 90000;
};

// An hour is longer than any recording built here, so by default everything goes in with one call.
struct Feed {
    bool secondChannel = true;
    double chunkSeconds = 3600.0;
};

// Takes a recording through set-up, feeding and result and checks the return codes on the way. It
// hands back a copy of the records, so that callers need not care how long the detector lives.
std::vector<LegMovement> Detect(const Legs& legs, const Rules& r = {}, const Feed& feed = {}) {
    CLegDetectorHandle detector;
    EXPECT_EQ(LegDetect_SetParams(detector.get(), 0, legs.Rate(), r.sensibility, r.singleMin, r.singleMax,
                                  r.plmsMinNumber, r.plmsMin, r.plmsMax),
              1);
    const std::vector<unsigned short> first = legs.Stored(1);
    const std::vector<unsigned short> second = legs.Stored(2);
    // Must come to at least one sample, or the loop below would not advance.
    const auto chunk = static_cast<std::size_t>(feed.chunkSeconds * legs.Rate());
    for (std::size_t at = 0; at < first.size(); at += chunk) {
        // The last chunk is whatever remains: 200 s in chunks of 45 s end with one of 20 s.
        const int n = static_cast<int>(std::min(chunk, first.size() - at));
        EXPECT_EQ(LegDetect_Analyze(detector.get(), first.data() + at,
                                    feed.secondChannel ? second.data() + at : nullptr, n),
                  1);
    }
    int count = -1;
    const LegMovement* result = LegDetect_GetResult(detector.get(), &count);
    int again = -1;
    // No samples came in between, so this has to give the same records from the kept result.
    const LegMovement* second_ = LegDetect_GetResult(detector.get(), &again);
    EXPECT_EQ(count, again) << "asked twice";
    std::vector<LegMovement> out(result, result + count);
    for (int i = 0; i < again && i < count; ++i) {
        EXPECT_EQ(second_[i].start, out[static_cast<std::size_t>(i)].start);
    }
    return out;
}

// One burst and what should become of it. With `found` false the result has to be empty, not
// merely differ in duration.
struct MovementCase {
    std::string name;
    double seconds;
    double uv;
    int sensibility;
    bool found;
    int rate = 250;
    double phase = 0.0;
};

// GoogleTest calls this to show the parameter in its messages; without it a struct is printed as
// raw bytes.
void PrintTo(const MovementCase& c, std::ostream* os) {
    *os << c.name;
}

class SingleMovement : public testing::TestWithParam<MovementCase> {};

TEST_P(SingleMovement, IsFoundByDurationAndAmplitude) {
    const MovementCase& c = GetParam();
    // The burst follows 60 s of rest, as much as the resting level looks back on, and another
    // stretch of rest lets it end before the data do.
    Legs legs(120, c.rate);
    legs.Burst(1, 60.0, c.seconds, c.uv, c.phase);
    Rules rules;
    rules.sensibility = c.sensibility;
    const std::vector<LegMovement> found = Detect(legs, rules);
    if (!c.found) {
        // The message is evaluated only when the check fails, and then found[0] exists.
        EXPECT_TRUE(found.empty()) << found.size() << " found, the first " << found[0].duration << " ms";
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].side, 1);
    // A single movement is below the smallest series, so it stays kind 1.
    EXPECT_EQ(found[0].kind, 1);
    EXPECT_EQ(found[0].valid, 1);
    // Edges on the samples: start and duration within one sample, whatever
    // the amplitude (a sine burst may begin or end on a sample near zero).
    const double sampleMs = 1000.0 / c.rate;
    // The tolerance follows the rate: 5 ms at 200 Hz, 4 ms at 250 Hz and 2 ms at 500 Hz.
    EXPECT_NEAR(found[0].start, 60000, sampleMs);
    EXPECT_NEAR(found[0].duration, c.seconds * 1000.0, sampleMs);
    EXPECT_LE(found[0].duration, c.seconds * 1000.0 + 1.0) << "never read long";
}

// The durations lie on and around the limits: 10.0 s is found, while 10.1 s is over by far more
// than one sample. The onset lies 8 uV above rest at sensibility 50 and 4 uV at 100, so 6 uV is
// missed at the first and found at the second, and 2 uV is missed even there. Other rates and
// phases move the burst's edges against the frames and the sine. The names become test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LegDetect, SingleMovement,
                         testing::Values(MovementCase{"short_0_4s", 0.4, 30, 50, false},
                                         MovementCase{"shortest_0_5s", 0.5, 30, 50, true},
                                         MovementCase{"shortest_0_5s_weak", 0.5, 10, 50, true},
                                         MovementCase{"shortest_0_5s_200Hz", 0.5, 30, 50, true, 200},
                                         MovementCase{"shortest_0_5s_500Hz_late_phase", 0.5, 30, 50, true,
                                                      500, 1.0},
                                         MovementCase{"longest_10s", 10.0, 30, 50, true},
                                         MovementCase{"longest_10s_weak", 10.0, 10, 50, true},
                                         MovementCase{"longest_10s_200Hz", 10.0, 30, 50, true, 200, 1.57},
                                         MovementCase{"longest_10s_500Hz", 10.0, 30, 50, true, 500, 2.0},
                                         MovementCase{"long_9_9s", 9.9, 30, 50, true},
                                         MovementCase{"too_long_10_1s", 10.1, 30, 50, false},
                                         MovementCase{"too_long_10_5s", 10.5, 30, 50, false},
                                         MovementCase{"low_6uV_sens50", 2.0, 6, 50, false},
                                         MovementCase{"enough_10uV_sens50", 2.0, 10, 50, true},
                                         MovementCase{"low_6uV_sens100", 2.0, 6, 100, true},
                                         MovementCase{"tiny_2uV_sens100", 2.0, 2, 100, false}),
                         [](const testing::TestParamInfo<MovementCase>& info) { return info.param.name; });

// `movements` bursts on one leg, `interval` seconds from onset to onset; `series` tells whether
// all of them or none should be kind 2.
struct SeriesCase {
    std::string name;
    int movements;
    double interval;
    int plmsMin;
    bool series;
};

void PrintTo(const SeriesCase& c, std::ostream* os) {
    *os << c.name;
}

class Series : public testing::TestWithParam<SeriesCase> {};

TEST_P(Series, NeedsEnoughMovementsAtTheRightIntervals) {
    const SeriesCase& c = GetParam();
    // Leaves 20 s before the first burst and more than that after the last: four at 20 s lie at
    // 20, 40, 60 and 80 s of 120 s.
    Legs legs(40 + c.movements * c.interval);
    for (int i = 0; i < c.movements; ++i) {
        legs.Burst(1, 20.0 + i * c.interval, 1.5);
    }
    Rules rules;
    rules.plmsMin = c.plmsMin;
    const std::vector<LegMovement> found = Detect(legs, rules);
    // Movements outside a series are still reported, so the count holds in each case.
    ASSERT_EQ(found.size(), static_cast<std::size_t>(c.movements));
    for (const LegMovement& m : found) {
        EXPECT_EQ(m.kind, c.series ? 2 : 1) << "at " << m.start;
    }
}

// Each case turns on one rule: four movements reach the minimum number and three do not; 7 s is
// inside a lower limit of 5 s but not of 10 s; 95 s is above the upper limit of 90 s.
INSTANTIATE_TEST_SUITE_P(LegDetect, Series,
                         testing::Values(SeriesCase{"four_20s_apart", 4, 20.0, 5000, true},
                                         SeriesCase{"three_20s_apart", 3, 20.0, 5000, false},
                                         SeriesCase{"every_7s_aasm", 5, 7.0, 5000, true},
                                         SeriesCase{"every_7s_wasm", 5, 7.0, 10000, false},
                                         SeriesCase{"every_95s", 5, 95.0, 5000, false}),
                         [](const testing::TestParamInfo<SeriesCase>& info) { return info.param.name; });

TEST(LegDetectSeries, IntervalOutOfRangeEndsTheSeries) {
    // Four at 20 s, then a gap of 120 s, then three more at 20 s: only the first four.
    Legs legs(300);
    for (double t : {10.0, 30.0, 50.0, 70.0, 190.0, 210.0, 230.0}) {
        legs.Burst(1, t, 1.0);
    }
    const std::vector<LegMovement> found = Detect(legs);
    ASSERT_EQ(found.size(), 7u);
    // The movement at 190 s starts a new run, but with three members it stays below the four that
    // are needed.
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].kind, i < 4 ? 2 : 1) << i;
    }
}

TEST(LegDetectSeries, BilateralPairCountsOnceAndIsReportedOnBothSides) {
    // Four onsets 20 s apart; the second is on both legs 0.3 s apart. Counted
    // twice, the pair would make an interval of 0.3 s that ends the series.
    Legs legs(120);
    // The pair forms one group with its onset at 30.0 s, so the groups lie at 10, 30, 50 and 70 s
    // and just reach the minimum of four. The single burst on leg 2 at 50 s shows that a run may
    // change sides.
    legs.Burst(1, 10.0, 1.0).Burst(1, 30.0, 1.0).Burst(2, 30.3, 1.0).Burst(2, 50.0, 1.0).Burst(1, 70.0, 1.0);
    const std::vector<LegMovement> found = Detect(legs);
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[1].side, 1);
    EXPECT_EQ(found[2].side, 2);
    EXPECT_NEAR(found[2].start, 30300, 30);
    for (const LegMovement& m : found) {
        // Both halves of the pair are marked, so four groups give five records of kind 2.
        EXPECT_EQ(m.kind, 2) << "at " << m.start;
    }
}

TEST(LegDetectSeries, SpansChunksAndKeepsTheTimeBase) {
    // Chunks of 45 s cut movements and intervals; the result is that of one chunk.
    Legs legs(200);
    // Onsets from 30.0 to 141.5 s on alternating legs, all 22.3 s apart, so the six form one
    // series only if both legs share one clock.
    for (int i = 0; i < 6; ++i) {
        legs.Burst(i % 2 ? 2 : 1, 30.0 + i * 22.3, 2.0);
    }
    Feed chunked;
    // At 250 Hz this is 11250 samples, which is 865 frames of 13 and 5 samples more, so a frame
    // begun in one call has to be finished in the next.
    chunked.chunkSeconds = 45.0;
    const std::vector<LegMovement> whole = Detect(legs);
    const std::vector<LegMovement> pieces = Detect(legs, {}, chunked);
    ASSERT_EQ(whole.size(), 6u);
    ASSERT_EQ(pieces.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Exact equality, because the same samples pass through the same steps however they are
        // cut.
        EXPECT_EQ(pieces[i].start, whole[i].start);
        EXPECT_EQ(pieces[i].duration, whole[i].duration);
        EXPECT_EQ(pieces[i].side, whole[i].side);
        EXPECT_EQ(pieces[i].kind, 2);
        EXPECT_NEAR(pieces[i].start, (30.0 + i * 22.3) * 1000.0, 30);
    }
}

TEST(LegDetectContract, NullSecondChannelAnalysesTheFirstOnly) {
    Legs legs(60);
    legs.Burst(1, 10.0, 1.0).Burst(2, 30.0, 1.0);
    Feed feed;
    // The burst on leg 2 is in the recording but is not handed over, so it must not show up.
    feed.secondChannel = false;
    const std::vector<LegMovement> found = Detect(legs, {}, feed);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].side, 1);
}

TEST(LegDetectContract, RefusesWhatItCannotUseAndChangesNothing) {
    Legs legs(60);
    legs.Burst(1, 10.0, 1.0);
    const std::vector<unsigned short> first = legs.Stored(1);
    CLegDetectorHandle detector;
    EXPECT_EQ(LegDetect_SetParams(nullptr, 0, 250, 50, 500, 10000, 4, 5000, 90000), 0);
    // A rate of 0 lies below the lowest one accepted, 20 Hz. No call here sets the rules
    // successfully, so the analysis further down runs on the defaults, whose 250 Hz is also the
    // rate of this recording.
    EXPECT_EQ(LegDetect_SetParams(detector.get(), 0, 0, 50, 500, 10000, 4, 5000, 90000), 0);
    EXPECT_EQ(LegDetect_Analyze(nullptr, first.data(), nullptr, 10), 0);
    // Without either channel there is nothing to analyse, and a negative count is refused even
    // with a channel present.
    EXPECT_EQ(LegDetect_Analyze(detector.get(), nullptr, nullptr, 10), 0);
    EXPECT_EQ(LegDetect_Analyze(detector.get(), first.data(), nullptr, -1), 0);
    int count = -1;
    EXPECT_EQ(LegDetect_GetResult(nullptr, &count), nullptr);
    // The count started at -1, so this shows that it is written even without a detector.
    EXPECT_EQ(count, 0);
    // Nothing above moved the clock: the movement lies where it was put.
    EXPECT_EQ(LegDetect_Analyze(detector.get(), first.data(), nullptr, static_cast<int>(first.size())), 1);
    const LegMovement* result = LegDetect_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 1);
    // Had one of the refused calls counted its 10 samples, the start would be 40 ms late, beyond
    // this tolerance.
    EXPECT_NEAR(result[0].start, 10000, 20);
    LegDetect_DestroyObject(nullptr);
}

TEST(LegDetectContract, OutOfRangeRulesFallBackToTheDefaults) {
    // A minimum above the maximum takes both defaults; 0 for the count gives 4.
    Legs legs(120);
    for (int i = 0; i < 4; ++i) {
        legs.Burst(1, 10.0 + i * 20.0, 1.0);
    }
    Rules rules;
    // If these two were kept, the bursts of 1 s would be dropped as too short; with 500 and 10000
    // all four are found.
    rules.singleMin = 5000;
    rules.singleMax = 2000;
    rules.plmsMinNumber = 0;
    rules.sensibility = 500;
    const std::vector<LegMovement> found = Detect(legs, rules);
    ASSERT_EQ(found.size(), 4u);
    // Four movements 20 s apart make a series only with a minimum of four or less, so this fails
    // if the fallback were higher.
    EXPECT_EQ(found[0].kind, 2);
}

} // namespace
} // namespace QEL::LegDetect
