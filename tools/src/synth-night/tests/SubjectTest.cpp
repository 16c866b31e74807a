// The sleeper's traits (--vary-subject) and the beta of arousals: traits
// drawn in their ranges and only when asked for, and arousals that a
// 16-35 Hz band sees begin abruptly.

#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/tests/CSynthNightTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <set>

namespace QEL::Tools::SynthNight::Test {
namespace {

// The plan is returned by value because the generator ends with this function. `EXPECT_TRUE` is
// used since GoogleTest's fatal assertions need a function that returns void.
SynthPlan PlanOf(std::uint64_t seed, bool vary) {
    SynthOptions options;
    options.hours = 1.0;
    options.seed = seed;
    options.varySubject = vary;
    CNightGenerator generator(options);
    EXPECT_TRUE(generator.Prepare());
    return generator.GetPlan();
}

TEST(Subject, TraitsAreDrawnInTheirRangesOnlyWhenAskedFor) {
    // Collects one alpha frequency per seed. A set drops duplicates, so 20 entries at the end
    // prove that no two nights share a value.
    std::set<double> alphas;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const SynthSubject fixed = PlanOf(seed, false).subject;
        // These are exact comparisons without tolerance: with variation off, the gains must be
        // exactly 1 and the shift exactly 0, so that the traits leave the signals unchanged.
        EXPECT_EQ(fixed.alphaHz, 10.0);
        EXPECT_EQ(fixed.eegGain, 1.0);
        EXPECT_EQ(fixed.spindleShiftHz, 0.0);
        EXPECT_EQ(fixed.spindleDensity, 1.0);
        EXPECT_EQ(fixed.deltaGain, 1.0);
        EXPECT_EQ(fixed.eogGain, 1.0);
        const SynthPlan plan = PlanOf(seed, true);
        const SynthSubject& s = plan.subject;
        EXPECT_GE(s.alphaHz, 8.5);
        EXPECT_LE(s.alphaHz, 11.5);
        EXPECT_GE(s.eegGain, 0.7);
        EXPECT_LE(s.eegGain, 1.3);
        EXPECT_GE(s.spindleShiftHz, -1.0);
        EXPECT_LE(s.spindleShiftHz, 1.0);
        EXPECT_GE(s.spindleDensity, 0.7);
        EXPECT_LE(s.spindleDensity, 1.4);
        EXPECT_GE(s.deltaGain, 0.8);
        EXPECT_LE(s.deltaGain, 1.25);
        EXPECT_GE(s.eogGain, 0.7);
        EXPECT_LE(s.eogGain, 1.3);
        alphas.insert(s.alphaHz);
        for (const SynthEvent& e : plan.events) {
            // The limits apply to the planned frequency after the subject's shift of up to 1 Hz
            // either way, so a shifted spindle must still lie between 11 and 15.5 Hz.
            if (e.kind == SynthKind::Spindle) {
                EXPECT_GE(e.frequencyHz, 11.0);
                EXPECT_LE(e.frequencyHz, 15.5);
            }
        }
    }
    EXPECT_EQ(alphas.size(), 20u) << "each night its own traits";
    // Two separate generators with the same seed must agree to the last bit, which shows that the
    // draw depends on nothing but the options.
    EXPECT_EQ(PlanOf(3, true).subject.alphaHz, PlanOf(3, true).subject.alphaHz) << "drawn from the seed";
}

TEST(Subject, ArousalsCarryBetaWithAnAbruptOnset) {
    const CSynthNightTestFixture& night = CSynthNightTestFixture::TwoHourNight();
    const std::vector<double>& eeg = night.Signal(1025);
    const int rate = night.RateOf(1025);
    // 16-35 Hz: a band-pass biquad (RBJ, constant peak gain) at 24 Hz, Q 1.2.
    const double w = 2 * M_PI * 24.0 / rate, alpha = std::sin(w) / 2.4, c = std::cos(w);
    // In this band-pass `b1` is 0 and `b2` is `-b0`, so the loop needs only the difference between
    // the current sample and the one two steps back.
    const double b0 = alpha / (1 + alpha), a1 = -2 * c / (1 + alpha), a2 = (1 - alpha) / (1 + alpha);
    std::vector<double> beta(eeg.size());
    // Starts at 2 because each step looks two samples back. The first two outputs stay 0.
    for (std::size_t i = 2; i < eeg.size(); ++i) {
        beta[i] = b0 * (eeg[i] - eeg[i - 2]) - a1 * beta[i - 1] - a2 * beta[i - 2];
    }
    // Returns the mean square, without a root, so the factors below are ratios of power: 1.4 in
    // power is about 1.18 in amplitude. An empty window gives 0.
    auto fast = [&](double from, double to) {
        double sum = 0.0;
        int n = 0;
        for (int i = static_cast<int>(from * rate); i < static_cast<int>(to * rate); ++i, ++n) {
            sum += beta[i] * beta[i];
        }
        return n > 0 ? sum / n : 0.0;
    };
    int arousals = 0, raised = 0, abrupt = 0;
    // Starts far enough below zero that the first arousal always passes the 8 s gap.
    double lastEnd = -100.0;
    for (const SynthEvent& e : night.Plan().events) {
        if (e.kind != SynthKind::Arousal) {
            continue;
        }
        // Only arousals with quiet sleep before them show their onset.
        const bool clear = e.startS - lastEnd > 8.0 && e.startS >= 10 && e.EndS() < night.Plan().seconds - 1;
        // Updated before the `continue`, so skipped arousals still disturb those after them. If
        // one ends at 100 s, another from 105 s to 110 s is skipped, and the next is clear only
        // after 118 s. Taking the maximum keeps a long arousal's end when a shorter one lies
        // within it. This relies on the events being ordered by start.
        lastEnd = std::max(lastEnd, e.EndS());
        if (!clear) {
            continue;
        }
        ++arousals;
        // The reference is the five seconds that end one second before the onset, so a slight
        // early rise does not lift it.
        const double before = fast(e.startS - 6.0, e.startS - 1.0);
        // Each comparison adds 0 or 1. The second one looks at only the first half second with a
        // lower factor, so a slow rise would pass the first and fail the second.
        raised += fast(e.startS + 0.5, e.startS + 2.5) > 1.4 * before;
        abrupt += fast(e.startS, e.startS + 0.5) > 1.2 * before;
    }
    ASSERT_GT(arousals, 5);
    // Integer division rounds the required counts down: of 11 arousals, 9 have to be raised and 8
    // abrupt.
    EXPECT_GE(raised, arousals * 9 / 10);
    EXPECT_GE(abrupt, arousals * 3 / 4) << "within the first half second";
}

} // namespace
} // namespace QEL::Tools::SynthNight::Test

namespace QEL::Tools::SynthNight::Test {
namespace {

TEST(RichBackground, DrawnAtItsRatesInItsStagesAndNeverScored) {
    SynthOptions options;
    options.hours = 4.0;
    options.seed = 9;
    options.richBackground = true;
    CNightGenerator generator(options);
    ASSERT_TRUE(generator.Prepare());
    const SynthPlan& plan = generator.GetPlan();
    // Minutes spent in each stage, indexed by the stage code. Every epoch adds half a minute.
    double minutes[9] = {};
    for (int stage : plan.stages) {
        minutes[stage] += 0.5;
    }
    std::map<SynthKind, int> counts;
    for (const SynthEvent& e : plan.events) {
        // This depends on the order of the enumeration: background kinds start at `SigmaBurst`,
        // and those before it are left out. A new scored kind has to be placed before it, or this
        // test will treat it as background.
        if (e.kind < SynthKind::SigmaBurst) {
            continue;
        }
        EXPECT_FALSE(e.IsScored());
        ++counts[e.kind];
        const int stage = plan.StageAt(static_cast<int>(e.startS));
        switch (e.kind) {
            case SynthKind::SigmaBurst:
                EXPECT_TRUE(stage == Stages::kN2 || stage == Stages::kN3);
                // Either condition is enough. A burst that is both 0.5 s or longer and 9 or
                // stronger could pass for a real spindle.
                EXPECT_TRUE(e.durationS < 0.5 || e.amplitude < 9.0) << "short or weak";
                break;
            case SynthKind::SlowWave:
                EXPECT_EQ(stage, Stages::kN2);
                // The amplitude is half of the peak-to-peak swing, so it has to stay below 37.5.
                EXPECT_LT(2.0 * e.amplitude, 75.0) << "smaller than a K-complex";
                break;
            case SynthKind::AlphaBurst:
                EXPECT_TRUE(stage == Stages::kRem || stage == Stages::kN1);
                if (stage == Stages::kRem) {
                    // REM's alpha runs 1 to 2 Hz slower than wake's.
                    EXPECT_GE(e.frequencyHz, plan.subject.alphaHz - 2.0);
                    EXPECT_LE(e.frequencyHz, plan.subject.alphaHz - 1.0);
                }
                break;
            case SynthKind::VertexWave:
                EXPECT_EQ(stage, Stages::kN1);
                break;
            // All remaining background kinds belong to wake. A new kind for another stage needs
            // its own case here.
            default:
                EXPECT_EQ(stage, Stages::kWake);
                break;
        }
    }
    // Rates per minute of their stages, within the scatter of a four-hour night.
    const double nrem = minutes[Stages::kN2] + minutes[Stages::kN3];
    // The expected rate is 2.7 per minute, so 1.9 to 3.5 passes. For slow waves below it is 1.8,
    // with 1.2 to 2.4 allowed.
    EXPECT_NEAR(counts[SynthKind::SigmaBurst] / nrem, 3.0 * 0.9, 0.8);
    EXPECT_NEAR(counts[SynthKind::SlowWave] / minutes[Stages::kN2], 2.0 * 0.9, 0.6);
    EXPECT_GT(counts[SynthKind::AlphaBurst], 0);
    EXPECT_GT(counts[SynthKind::MovementArtefact], 0);

    // The same night with only the background turned off, so that a background event found here
    // can come only from a missing check of that option.
    SynthOptions plain = options;
    plain.richBackground = false;
    CNightGenerator without(plain);
    ASSERT_TRUE(without.Prepare());
    for (const SynthEvent& e : without.GetPlan().events) {
        EXPECT_LT(e.kind, SynthKind::SigmaBurst) << "off by default";
    }
}

TEST(RichBackground, ShowsWhatRealNightsShow) {
    SynthOptions options;
    options.hours = 8.0;
    options.seed = 12;
    options.richBackground = true;
    CNightGenerator generator(options);
    ASSERT_TRUE(generator.Prepare());
    const SynthPlan& plan = generator.GetPlan();
    // One alpha value per second. The loops below index by second and depend on this size.
    ASSERT_EQ(plan.alphaUv.size(), static_cast<std::size_t>(plan.seconds));
    int n1WithAlpha = 0;
    int wake = 0;
    int eyesOpen = 0;
    for (std::size_t epoch = 0; epoch < plan.stages.size(); ++epoch) {
        const int from = static_cast<int>(epoch) * Stages::kEpochSeconds;
        int alphaSeconds = 0;
        int deltaSeconds = 0;
        double strongestAlpha = 0.0;
        for (int s = from; s < from + Stages::kEpochSeconds && s < plan.seconds; ++s) {
            // Above N1's own 3 uV.
            alphaSeconds += plan.alphaUv[static_cast<std::size_t>(s)] > 3.0f ? 1 : 0;
            strongestAlpha =
                std::max(strongestAlpha, static_cast<double>(plan.alphaUv[static_cast<std::size_t>(s)]));
            // Counts the seconds with delta amplitude above 15, which is 30 peak to peak. N2 may
            // have such seconds, but only 9 of the 30 in an epoch.
            deltaSeconds += plan.deltaUv[static_cast<std::size_t>(s)] > 15.0f ? 1 : 0;
        }
        switch (plan.stages[epoch]) {
            case Stages::kN1:
                // Alpha drops out: back in stretches, under half of the epoch (AASM N1), and
                // attenuated, under a third of wake's 18 uV: wake's alpha after sleep is an arousal.
                EXPECT_LT(alphaSeconds, 15) << "epoch " << epoch;
                EXPECT_LT(strongestAlpha, 18.0 / 3) << "epoch " << epoch;
                n1WithAlpha += alphaSeconds > 0 ? 1 : 0;
                break;
            case Stages::kN2:
                // Delta under the N3 criterion: below 75 uV peak to peak, 30 % of the epoch at most.
                EXPECT_LE(deltaSeconds, 9) << "epoch " << epoch;
                for (int s = from; s < from + Stages::kEpochSeconds && s < plan.seconds; ++s) {
                    EXPECT_LT(2.0 * plan.deltaUv[static_cast<std::size_t>(s)], 75.0);
                }
                break;
            case Stages::kWake:
                ++wake;
                // The first second decides for the whole epoch: alpha from 0 up to but not
                // including 7 counts as eyes open. A negative value is not counted.
                eyesOpen += plan.alphaUv[static_cast<std::size_t>(from)] >= 0.0f &&
                                    plan.alphaUv[static_cast<std::size_t>(from)] < 7.0f
                                ? 1
                                : 0;
                break;
            default:
                break;
        }
    }
    EXPECT_GT(n1WithAlpha, 0);
    EXPECT_NEAR(static_cast<double>(eyesOpen) / wake, 0.5, 0.25) << "eyes open about half of the wake";
    int saccades = 0;
    int blinks = 0;
    for (const SynthEvent& e : plan.events) {
        saccades += e.kind == SynthKind::WakeSaccade ? 1 : 0;
        blinks += e.kind == SynthKind::Blink ? 1 : 0;
    }
    // `eyesOpen` counts epochs of 30 s, so more than 4 saccades for each means at least one every
    // 7.5 s on average. For blinks, more than 5 means one every 6 s.
    EXPECT_GT(saccades, 4 * eyesOpen) << "a saccade every few seconds with the eyes open";
    EXPECT_GT(blinks, 5 * eyesOpen);

    // Breath depth varies about twice as much from breath to breath.
    auto spread = [](const SynthPlan& p) {
        double sum = 0.0;
        double squares = 0.0;
        for (const SynthBreath& b : p.breaths) {
            sum += b.amplitude;
            squares += b.amplitude * b.amplitude;
        }
        const double n = static_cast<double>(p.breaths.size());
        const double mean = sum / n;
        return std::sqrt(squares / n - mean * mean) / mean;
    };
    // Seed and length stay the same, so the difference in spread comes from the option and not
    // from another draw of the night.
    SynthOptions plainOptions = options;
    plainOptions.richBackground = false;
    CNightGenerator plain(plainOptions);
    ASSERT_TRUE(plain.Prepare());
    // Without the option the per-second alpha curve is empty rather than filled with zeros, so
    // code that reads it has to check the size first.
    EXPECT_TRUE(plain.GetPlan().alphaUv.empty());
    EXPECT_GT(spread(plan), 1.7 * spread(plain.GetPlan()));
}

} // namespace
} // namespace QEL::Tools::SynthNight::Test
