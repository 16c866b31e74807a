// The plan of a night: hypnogram shape, event counts against the requested
// indexes, event timing rules and determinism. Planning is cheap, so these
// tests plan whole eight-hour nights.

#include "tools/src/synth-night/CNightGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace QEL::Tools::SynthNight {
namespace {

// Returns the plan by value, since the generator dies with this call. ASSERT works only in
// functions returning void, so a failed Prepare is recorded with EXPECT and the test goes on.
SynthPlan PlanNight(double hours, std::uint64_t seed, double ahi, double plmi) {
    SynthOptions options;
    options.hours = hours;
    options.seed = seed;
    options.ahi = ahi;
    options.plmi = plmi;
    CNightGenerator generator(options);
    EXPECT_EQ(generator.Prepare(), 1);
    return generator.GetPlan();
}

// Counts unbroken runs of one stage that last at least minEpochs. With stages {W, W, R, R, R},
// stage R and a minimum of 3, the first run ends at index 2 and is skipped, the second ends at 5
// and counts, so the result is 1.
int CountRuns(const std::vector<int>& stages, int stage, int minEpochs) {
    int runs = 0;
    for (std::size_t i = 0; i < stages.size();) {
        std::size_t j = i;
        while (j < stages.size() && stages[j] == stages[i])
            ++j;
        runs += stages[i] == stage && static_cast<int>(j - i) >= minEpochs ? 1 : 0;
        // Jumps to the start of the next run. j is at least i + 1, so the loop ends.
        i = j;
    }
    return runs;
}

// The fraction of epochs in [from, to) that have the stage. The range must not be empty, since its
// length is the divisor.
double Share(const std::vector<int>& stages, std::size_t from, std::size_t to, int stage) {
    return static_cast<double>(std::count(stages.begin() + from, stages.begin() + to, stage)) / (to - from);
}

TEST(Hypnogram, EightHoursRunInCyclesWithEarlyDeepSleepAndLateRem) {
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        const SynthPlan plan = PlanNight(8, seed, 10, 5);
        const auto& s = plan.stages;
        // 8 hours of 30-second epochs: 28800 / 30 = 960. ASSERT, because the index and iterator
        // arithmetic below relies on this length.
        ASSERT_EQ(s.size(), 960u);
        EXPECT_EQ(s.front(), Stages::kWake);
        const auto onset =
            std::find_if(s.begin(), s.end(), [](int st) { return st != Stages::kWake; }) - s.begin();
        // onset is the index of the first sleeping epoch, so 14 to 40 means 7 to 20 minutes awake
        // at the start.
        EXPECT_GE(onset, 14);
        EXPECT_LE(onset, 40);
        // Only REM runs of at least 6 epochs, or 3 minutes, count as a period, so short fragments
        // do not raise the number.
        const int remPeriods = CountRuns(s, Stages::kRem, 6);
        EXPECT_GE(remPeriods, 4) << seed;
        EXPECT_LE(remPeriods, 5) << seed;
        // 960 / 3 = 320 epochs, so the last third starts at 640. The margin of 0.1 below is then
        // 32 epochs.
        const std::size_t third = s.size() / 3;
        EXPECT_GT(Share(s, 0, third, Stages::kN3), Share(s, 2 * third, s.size(), Stages::kN3) + 0.1);
        EXPECT_GT(Share(s, 2 * third, s.size(), Stages::kRem), Share(s, 0, third, Stages::kRem) + 0.1);
        // Brief awakenings after sleep onset.
        EXPECT_GE(CountRuns(std::vector<int>(s.begin() + onset, s.end() - 20), Stages::kWake, 1), 2);
        EXPECT_NEAR(plan.SleepHours(), 7.2, 0.6);
    }
}

struct IndexCase {
    const char* name;
    double ahi;
    double plmi;
};

// Carries no state of its own. Each row of the table below becomes a separate test.
class EventIndexes : public ::testing::TestWithParam<IndexCase> {};

TEST_P(EventIndexes, CountsMatchTheRequestedIndexesWithinTenPercent) {
    const IndexCase& c = GetParam();
    const SynthPlan plan = PlanNight(8, 11, c.ahi, c.plmi);
    int respiratory = 0, periodic = 0;
    for (const SynthEvent& e : plan.events) {
        respiratory += e.type == EventCodes::kRespiration ? 1 : 0;
        // The second leg of a bilateral movement (extra 1) is the same movement.
        periodic +=
            e.type == EventCodes::kLegMovement && e.subtype == EventCodes::kPeriodicLeg && e.extra == 0.0 ? 1
                                                                                                          : 0;
    }
    // The indexes are events per hour of sleep, so the divisor is the time asleep and not the 8
    // hours recorded.
    const double hours = plan.SleepHours();
    // The fixed 0.2 leaves room when the index is small or zero. For an index of 20 the band is
    // 17.8 to 22.2; for 0 it allows at most 0.2 events per hour.
    EXPECT_NEAR(respiratory / hours, c.ahi, 0.1 * c.ahi + 0.2);
    EXPECT_NEAR(periodic / hours, c.plmi, 0.1 * c.plmi + 0.2);
}

// The last argument names each test after its row. GoogleTest accepts only letters, digits and
// underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Table, EventIndexes,
                         ::testing::Values(IndexCase{"None", 0, 0}, IndexCase{"Mild", 5, 5},
                                           IndexCase{"Moderate", 20, 15}, IndexCase{"Severe", 45, 40},
                                           IndexCase{"VerySevere", 80, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventPlan, EventsKeepTheirScoringRules) {
    const SynthPlan plan = PlanNight(8, 5, 30, 20);
    // These point into plan.events, which stays valid because the plan is const and lives until
    // the end of the test.
    std::vector<const SynthEvent*> resp, periodic;
    int desats = 0;
    for (const SynthEvent& e : plan.events) {
        // Whole seconds divided by the epoch length give the index into stages: a start at 95.4 s
        // is 95 / 30 = epoch 3.
        const int epoch = static_cast<int>(e.startS) / Stages::kEpochSeconds;
        switch (e.type) {
            case EventCodes::kRespiration:
                EXPECT_GE(e.durationS, 10);
                EXPECT_LE(e.durationS, 60);
                EXPECT_TRUE(plan.IsAsleep(static_cast<int>(e.startS)) &&
                            plan.IsAsleep(static_cast<int>(e.EndS())));
                // Kept in plan order. The search for the cause of a desaturation and the overlap
                // check below both depend on respiratory events arriving by start time.
                resp.push_back(&e);
                break;
            case EventCodes::kLegMovement:
                EXPECT_GE(e.durationS, 0.5);
                EXPECT_LE(e.durationS, 10);
                // The second leg of a bilateral movement (extra 1) does not start a new interval.
                if (e.subtype == EventCodes::kPeriodicLeg && e.extra == 0.0)
                    periodic.push_back(&e);
                break;
            case EventCodes::kWave:
                EXPECT_TRUE(plan.stages[epoch] == Stages::kN2 || plan.stages[epoch] == Stages::kN3);
                if (e.subtype == EventCodes::kSpindle) {
                    EXPECT_GE(e.durationS, 0.5);
                    EXPECT_LE(e.durationS, 2.0);
                    EXPECT_GE(e.frequencyHz, 11);
                    EXPECT_LE(e.frequencyHz, 16);
                }
                break;
            case EventCodes::kEyeMovement:
                if (e.subtype == EventCodes::kRapidEye) {
                    EXPECT_EQ(plan.stages[epoch], Stages::kRem);
                }
                break;
            case EventCodes::kSpO2: {
                ++desats;
                // Each desaturation starts 20 to 30 s after the start of its respiratory event.
                const auto cause = std::find_if(resp.rbegin(), resp.rend(), [&](const SynthEvent* r) {
                    // Searches backwards through the respiratory events met so far, so a cause
                    // must come before its desaturation in the plan. An event starting at 100 s
                    // accounts for a desaturation starting from 120 to 130 s.
                    return e.startS - r->startS >= 20 && e.startS - r->startS <= 30;
                });
                EXPECT_NE(cause, resp.rend()) << e.startS;
                EXPECT_GE(e.amplitude, 3);
                EXPECT_LE(e.amplitude, 10);
                break;
            }
            default:
                break;
        }
    }
    // Not every respiratory event needs a desaturation, but at least 80 percent as many must
    // exist: 200 events call for 160.
    EXPECT_GE(desats, static_cast<int>(0.8 * resp.size()));
    for (std::size_t i = 1; i < resp.size(); ++i)
        EXPECT_GE(resp[i]->startS, resp[i - 1]->EndS()); // never overlapping
    // Periodic movements come 5 to 90 s apart, in series of at least four.
    int seriesLength = 1;
    // Runs one step past the last movement, where the gap of 1e9 closes the final series. Starts
    // at 100, 130, 160 and 190 s give three gaps of 30, so the length is 4 when that last step
    // checks it. Without movements the loop does not run.
    for (std::size_t i = 1; i <= periodic.size(); ++i) {
        const double gap = i < periodic.size() ? periodic[i]->startS - periodic[i - 1]->startS : 1e9;
        if (gap <= 90) {
            EXPECT_GE(gap, 5);
            ++seriesLength;
        } else {
            EXPECT_GE(seriesLength, 4);
            seriesLength = 1;
        }
    }
}

TEST(EventPlan, SameSeedSamePlanOtherSeedOtherPlan) {
    const SynthPlan a = PlanNight(8, 1, 20, 15);
    const SynthPlan b = PlanNight(8, 1, 20, 15);
    const SynthPlan c = PlanNight(8, 2, 20, 15);
    EXPECT_EQ(a.stages, b.stages);
    // ASSERT, because the loop below indexes both event lists with the length of the first.
    ASSERT_EQ(a.events.size(), b.events.size());
    for (std::size_t i = 0; i < a.events.size(); ++i)
        EXPECT_EQ(a.events[i].startS, b.events[i].startS);
    EXPECT_EQ(a.beats, b.beats);
    EXPECT_NE(a.stages, c.stages);
}

} // namespace
} // namespace QEL::Tools::SynthNight
