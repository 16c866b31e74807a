// What a scorer would find in the drawn signals of a two-hour night: spindles
// and delta where the hypnogram says, desaturations after the events, flow
// drops and effort patterns by event kind, chin tone, eye movements and heart.

#include "tools/src/synth-night/tests/CSynthNightTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace QEL::Tools::SynthNight::Test {
namespace {

// RBJ biquad; band-pass with constant peak gain, or low/high pass.
class Biquad {
public:
    enum Type { kBandPass, kLowPass, kHighPass };
    Biquad(Type type, double rateHz, double f0, double q) {
        // `alpha` sets the bandwidth: a larger `q` makes it smaller and the band narrower.
        // Dividing by `a0` here lets `Run` work without a leading output coefficient.
        const double w = 2 * M_PI * f0 / rateHz, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha;
        if (type == kBandPass)
            m_b0 = alpha / a0, m_b1 = 0, m_b2 = -alpha / a0;
        else if (type == kLowPass)
            m_b0 = (1 - c) / 2 / a0, m_b1 = (1 - c) / a0, m_b2 = m_b0;
        else
            m_b0 = (1 + c) / 2 / a0, m_b1 = -(1 + c) / a0, m_b2 = m_b0;
        m_a1 = -2 * c / a0, m_a2 = (1 - alpha) / a0;
    }
    // The filter state lives in the object and is not reset, so a second call would continue where
    // the first one stopped. The tests build a new filter for each signal and so start from zero.
    std::vector<double> Run(const std::vector<double>& x) {
        std::vector<double> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            y[i] = m_b0 * x[i] + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
            // The older value must be taken over before the newer one is overwritten. The comma
            // operator guarantees this left-to-right order.
            m_x2 = m_x1, m_x1 = x[i], m_y2 = m_y1, m_y1 = y[i];
        }
        return y;
    }

private:
    double m_b0, m_b1, m_b2, m_a1, m_a2, m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// Root mean square of the raw samples, without removing their mean, so a constant offset counts as
// signal. The window is cut to the signal, and an empty one returns 0; a check for an upper limit
// would then pass without having measured anything.
double Rms(const std::vector<double>& x, double fromS, double toS, int rate) {
    const auto a = static_cast<std::size_t>(std::max(0.0, fromS * rate));
    const auto b = std::min(x.size(), static_cast<std::size_t>(toS * rate));
    double sum = 0;
    for (std::size_t i = a; i < b; ++i)
        sum += x[i] * x[i];
    return b > a ? std::sqrt(sum / (b - a)) : 0.0;
}

// Pearson correlation from running sums. Unlike `Rms` it does not cut the window, so the window
// must lie inside both signals. Neither signal may be constant there, or the divisor becomes zero.
double Correlation(const std::vector<double>& x, const std::vector<double>& y, double fromS, double toS,
                   int rate) {
    const auto a = static_cast<std::size_t>(fromS * rate), b = static_cast<std::size_t>(toS * rate);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = a; i < b; ++i) {
        sx += x[i], sy += y[i], sxx += x[i] * x[i], syy += y[i] * y[i], sxy += x[i] * y[i];
    }
    const double n = static_cast<double>(b - a);
    return (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
}

// The pointers refer to elements of `plan.events`, so the plan has to outlive the result and stay
// unchanged. A negative `subtype` accepts every subtype.
std::vector<const SynthEvent*> EventsOf(const SynthPlan& plan, int type, int subtype = -1) {
    std::vector<const SynthEvent*> out;
    for (const SynthEvent& e : plan.events)
        if (e.type == type && (subtype < 0 || e.subtype == subtype))
            out.push_back(&e);
    return out;
}

class SignalStatistics : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration. `m_night` has to stay before
    // `m_plan`, which is taken from it.
    const CSynthNightTestFixture& m_night = CSynthNightTestFixture::TwoHourNight();
    const SynthPlan& m_plan = m_night.Plan();
};

TEST_F(SignalStatistics, SpindlesInN2HaveTheirDensityAndSigmaPower) {
    int n2Epochs = 0, spindles = 0;
    for (int stage : m_plan.stages)
        n2Epochs += stage == Stages::kN2 ? 1 : 0;
    for (const SynthEvent* e : EventsOf(m_plan, EventCodes::kWave, EventCodes::kSpindle))
        spindles += m_plan.StageAt(static_cast<int>(e->startS)) == Stages::kN2 ? 1 : 0;
    ASSERT_GT(n2Epochs, 40);
    // An epoch lasts 30 s, so half their number is the minutes of N2: 200 spindles in 100 epochs
    // are 4 per minute.
    const double perMinute = spindles / (n2Epochs / 2.0);
    EXPECT_GE(perMinute, 2.5);
    EXPECT_LE(perMinute, 6.5);

    // Sigma-band power on C4-M1 inside the spindles against N2 seconds without them.
    const int rate = m_night.RateOf(1025);
    // A centre of 13.5 Hz with Q 2.5 gives a band about 5.4 Hz wide, roughly 11 to 16.5 Hz, which
    // covers the sigma range.
    const std::vector<double> sigma = Biquad(Biquad::kBandPass, rate, 13.5, 2.5).Run(m_night.Signal(1025));
    std::vector<char> inSpindle(static_cast<std::size_t>(m_plan.seconds), 0);
    double inside = 0;
    int insideCount = 0;
    for (const SynthEvent* e : EventsOf(m_plan, EventCodes::kWave, EventCodes::kSpindle)) {
        // A margin of about a second on each side keeps spindle edges and the filter's ringing out
        // of the comparison seconds. A spindle from 100.4 s to 101.6 s marks seconds 99 to 102,
        // and the clamp protects the ends of the night.
        for (int s = static_cast<int>(e->startS) - 1; s <= static_cast<int>(e->EndS()) + 1; ++s)
            inSpindle[std::clamp(s, 0, m_plan.seconds - 1)] = 1;
        // Only the middle half of a spindle is measured, because its ends may be weak. Below one
        // second that half would be too short for a steady value.
        if (e->durationS >= 1.0) {
            inside += Rms(sigma, e->startS + 0.25 * e->durationS, e->EndS() - 0.25 * e->durationS, rate);
            ++insideCount;
        }
    }
    double outside = 0;
    int outsideCount = 0;
    // Walks the night second by second and takes the N2 seconds that no spindle or margin has
    // marked.
    for (int s = 0; s < m_plan.seconds; ++s)
        if (m_plan.StageAt(s) == Stages::kN2 && !inSpindle[s]) {
            outside += Rms(sigma, s, s + 1, rate);
            ++outsideCount;
        }
    ASSERT_GT(insideCount, 10);
    // The factor compares mean RMS values, so it is a ratio of amplitudes and not of power.
    EXPECT_GT(inside / insideCount, 2.5 * (outside / outsideCount));
}

TEST_F(SignalStatistics, HighAmplitudeDeltaCoversAtLeastAFifthOfEveryN3Epoch) {
    const int rate = m_night.RateOf(1282);
    // High-pass and low-pass in series leave about 0.5 to 2 Hz, the slow-wave band. Without the
    // high-pass, slow drift could add to the peak-to-peak swing. Q 0.707 gives each stage a flat
    // passband without a resonance peak.
    std::vector<double> delta = Biquad(Biquad::kHighPass, rate, 0.5, 0.707).Run(m_night.Signal(1282));
    delta = Biquad(Biquad::kLowPass, rate, 2.0, 0.707).Run(delta);
    // Share of half-second steps whose 1.5-s window swings more than 75 µV peak to peak.
    auto shareOfHighDelta = [&](int epoch) {
        int high = 0, steps = 0;
        // Windows overlap and must end within the epoch, which gives 58 steps per epoch. A share
        // of 0.2 therefore needs at least 12 high windows.
        for (double t = epoch * 30.0; t + 1.5 <= epoch * 30.0 + 30; t += 0.5, ++steps) {
            const auto a = delta.begin() + static_cast<std::ptrdiff_t>(t * rate);
            const auto [lo, hi] = std::minmax_element(a, a + static_cast<std::ptrdiff_t>(1.5 * rate));
            high += *hi - *lo > 75.0 ? 1 : 0;
        }
        return static_cast<double>(high) / steps;
    };
    int n3 = 0, n3Passing = 0;
    double n2Share = 0;
    int n2 = 0;
    for (int epoch = 0; epoch < static_cast<int>(m_plan.stages.size()); ++epoch) {
        if (m_plan.stages[epoch] == Stages::kN3) {
            ++n3;
            n3Passing += shareOfHighDelta(epoch) >= 0.2 ? 1 : 0;
        } else if (m_plan.stages[epoch] == Stages::kN2) {
            n2Share += shareOfHighDelta(epoch);
            ++n2;
        }
    }
    ASSERT_GT(n3, 20);
    // One N3 epoch in twenty may miss the share: of 40 epochs, 38 have to pass.
    EXPECT_GE(n3Passing, 0.95 * n3);
    EXPECT_LT(n2Share / n2, 0.2); // and N2 does not qualify as N3
}

TEST_F(SignalStatistics, SpO2FallsThreeToTenPercentTwentyToThirtySecondsAfterEvents) {
    const std::vector<double>& spo2 = m_night.Signal(21);
    const auto resp = EventsOf(m_plan, EventCodes::kRespiration);
    const auto desats = EventsOf(m_plan, EventCodes::kSpO2);
    ASSERT_GT(resp.size(), 20u);
    // Not every respiratory event needs a desaturation, but there must be at least four for every
    // five events.
    EXPECT_GE(desats.size(), static_cast<std::size_t>(0.8 * resp.size()));
    for (const SynthEvent* d : desats) {
        // The delay is measured from start to start, and the first event that fits is taken as the
        // cause. The assertion below stops the test when none fits, since `cause` is dereferenced
        // afterwards.
        const auto cause = std::find_if(resp.begin(), resp.end(), [&](const SynthEvent* r) {
            return d->startS - r->startS >= 20 && d->startS - r->startS <= 30;
        });
        ASSERT_NE(cause, resp.end());
        const int from = static_cast<int>(d->startS);
        const int to = std::min(m_plan.seconds, static_cast<int>(d->EndS()) + 1);
        const auto lowest = std::min_element(spo2.begin() + from, spo2.begin() + to);
        // The drop counts from the value at the start of the desaturation, not from an average of
        // the night. Seconds index the signal directly, so it holds one value per second.
        const double drop = spo2[from] - *lowest;
        EXPECT_GE(drop, 3) << d->startS;
        EXPECT_LE(drop, 10) << d->startS;
        // Whole percents make the lowest value a plateau; it reaches 20 to 30 s after the event's end.
        int first = static_cast<int>(lowest - spo2.begin()), last = first;
        while (last + 1 < to && spo2[last + 1] == *lowest)
            ++last;
        // There is one second of slack on each side for rounding. With the event ending at 500 s
        // and the lowest value held from 518 s to 523 s, `last` gives 23 and `first` gives 18, so
        // the plateau meets the allowed range and passes.
        EXPECT_GE(last - (*cause)->EndS(), 19) << d->startS;
        EXPECT_LE(first - (*cause)->EndS(), 31) << d->startS;
    }
}

TEST_F(SignalStatistics, FlowDropsAndEffortFollowTheEventKind) {
    const int rate = m_night.RateOf(6);
    const auto& flow = m_night.Signal(6);
    const auto& chest = m_night.Signal(7);
    const auto& belly = m_night.Signal(8);
    const auto resp = EventsOf(m_plan, EventCodes::kRespiration);
    // One flag per second, set from a second before each event to 20 s after it. This keeps event
    // breathing and the recovery out of every baseline, including those of later events.
    std::vector<char> disturbed(static_cast<std::size_t>(m_plan.seconds), 0);
    for (const SynthEvent* e : resp)
        for (int s = static_cast<int>(e->startS) - 1; s < std::min<int>(m_plan.seconds, e->EndS() + 20); ++s)
            disturbed[std::max(0, s)] = 1;
    // Indexed by event subtype, which must therefore stay between 0 and 4.
    int checked[5] = {};
    for (const SynthEvent* e : resp) {
        // Baseline: undisturbed breathing in the two minutes before.
        double base = 0, baseChest = 0;
        int seconds = 0;
        for (int s = std::max(0, static_cast<int>(e->startS) - 120); s < static_cast<int>(e->startS); ++s)
            if (!disturbed[s]) {
                // Squares are averaged and the root is taken at the end, because the undisturbed
                // seconds need not be adjacent. Values of 3 and 4 combine to about 3.54, as they
                // would in one joined window.
                base += std::pow(Rms(flow, s, s + 1, rate), 2);
                baseChest += std::pow(Rms(chest, s, s + 1, rate), 2);
                ++seconds;
            }
        // Events that follow each other closely leave little undisturbed breathing. With under 30
        // s of it the baseline is too thin to judge by, and with none the division below would
        // fail.
        if (seconds < 30)
            continue;
        base = std::sqrt(base / seconds);
        baseChest = std::sqrt(baseChest / seconds);
        // The edges are left out because the flow is still changing there: an event from 100 s to
        // 120 s is measured from 103 s to 119 s.
        const double from = e->startS + 3, to = e->EndS() - 1;
        const double drop = 1.0 - Rms(flow, from, to, rate) / base;
        const double effort = Rms(chest, from, to, rate) / baseChest;
        ++checked[e->subtype];
        switch (e->subtype) {
            case EventCodes::kObstructiveApnea:
                EXPECT_GE(drop, 0.9);
                EXPECT_GT(effort, 0.8);
                EXPECT_LT(Correlation(chest, belly, from, to, rate), -0.5); // paradoxical
                break;
            case EventCodes::kCentralApnea:
                EXPECT_GE(drop, 0.9);
                EXPECT_LT(effort, 0.1);
                break;
            case EventCodes::kMixedApnea:
                EXPECT_GE(drop, 0.9);
                // A mixed apnea starts without effort and regains it later. For 20 s of event the
                // quiet part is read from 3 s to 6 s and the effort from 12 s to 19 s; the stretch
                // between is left unchecked because the change falls there.
                EXPECT_LT(Rms(chest, from, e->startS + 0.3 * e->durationS, rate) / baseChest, 0.15);
                EXPECT_GT(Rms(chest, e->startS + 0.6 * e->durationS, to, rate) / baseChest, 0.8);
                break;
            default: // hypopneas are planted 38 to 70 % deep
                EXPECT_GE(drop, 0.3);
                EXPECT_LE(drop, 0.75);
                break;
        }
        // Just before the event the belts have to move together, whatever its kind. This shows
        // that the opposed movement belongs to the obstructive event and not to the channels.
        EXPECT_GT(Correlation(chest, belly, e->startS - 12, e->startS - 2, rate), 0.8);
    }
    EXPECT_GT(checked[1], 3);
    EXPECT_GT(checked[4], 3);
}

TEST_F(SignalStatistics, ChinToneEyesLegsAndHeartAsScored) {
    // Chin EMG is lowest in REM (median of the epochs' RMS per stage).
    const auto& chin = m_night.Signal(3083);
    // This rate is reused below for the eye, leg and ECG channels, so all of them must be sampled
    // at the same rate as the chin.
    const int rate = m_night.RateOf(3083);
    std::vector<double> byStage[9];
    for (int epoch = 0; epoch < static_cast<int>(m_plan.stages.size()); ++epoch)
        byStage[m_plan.stages[epoch]].push_back(Rms(chin, epoch * 30.0, epoch * 30.0 + 30, rate));
    // Takes the vector by value because `nth_element` reorders it. For an even count it returns
    // the upper of the two middle values, so 1, 2, 3, 4 gives 3. The vector must not be empty.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    ASSERT_FALSE(byStage[Stages::kRem].empty());
    const double rem = median(byStage[Stages::kRem]);
    for (int stage : {Stages::kWake, Stages::kN1, Stages::kN2, Stages::kN3}) {
        if (!byStage[stage].empty()) {
            EXPECT_LT(rem * 2, median(byStage[stage])) << stage;
        }
    }

    // Rapid eye movements: opposite deflections on the two EOG channels.
    const auto rems = EventsOf(m_plan, EventCodes::kEyeMovement, EventCodes::kRapidEye);
    ASSERT_GT(rems.size(), 5u);
    for (const SynthEvent* e : rems)
        EXPECT_LT(Correlation(m_night.Signal(2306), m_night.Signal(2562), e->startS, e->EndS(), rate), -0.5);

    // Leg EMG bursts stand far above the resting level.
    for (const SynthEvent* e : EventsOf(m_plan, EventCodes::kLegMovement)) {
        const auto& leg = m_night.Signal(e->channel);
        EXPECT_GT(Rms(leg, e->startS, e->EndS(), rate), 5 * Rms(leg, e->startS - 3, e->startS - 1, rate));
    }

    // R peaks on lead II: as many as planned, with a plausible rate and sinus arrhythmia.
    const auto& ecg = m_night.Signal(4882);
    std::vector<double> peaks;
    // A peak has to exceed 500 and be a local maximum. Using `>=` on the left and `>` on the right
    // picks exactly one sample of a flat top. The 0.25 s gap stops one beat from being counted
    // twice and would still allow 240 beats per minute.
    for (std::size_t i = 1; i + 1 < ecg.size(); ++i)
        if (ecg[i] > 500 && ecg[i] >= ecg[i - 1] && ecg[i] > ecg[i + 1] &&
            (peaks.empty() || i / double(rate) - peaks.back() > 0.25))
            peaks.push_back(i / double(rate));
    // One percent of tolerance: with 7000 planned beats, up to 70 may be missed or added.
    EXPECT_NEAR(static_cast<double>(peaks.size()), static_cast<double>(m_plan.beats.size()),
                0.01 * m_plan.beats.size());
    std::vector<double> rr;
    for (std::size_t i = 1; i < peaks.size(); ++i)
        rr.push_back(peaks[i] - peaks[i - 1]);
    const double mean = std::accumulate(rr.begin(), rr.end(), 0.0) / rr.size();
    double var = 0;
    for (double r : rr)
        var += (r - mean) * (r - mean);
    EXPECT_GT(60 / mean, 50);
    EXPECT_LT(60 / mean, 80);
    EXPECT_GT(std::sqrt(var / rr.size()), 0.02);
    int ectopic = 0;
    for (std::uint8_t e : m_plan.ectopic)
        ectopic += e;
    EXPECT_GE(ectopic, 1);
}

} // namespace
} // namespace QEL::Tools::SynthNight::Test

namespace QEL::Tools::SynthNight::Test {
namespace {

TEST(BadData, EachStretchSpoilsItsChannelAsPlanned) {
    SynthOptions options;
    options.hours = 1.0;
    options.seed = 4;
    options.badData = true;
    options.mainsHz = 60;
    CNightGenerator generator(options);
    ASSERT_EQ(generator.Prepare(), 1);
    const auto& channels = generator.GetChannels();
    std::vector<std::vector<std::uint16_t>> stored(channels.size());
    // Rendering delivers the samples in blocks, one vector per channel in the order of `channels`.
    // Appending them rebuilds each whole signal, so the event times can be used as indices below.
    generator.Render([&](int, const std::vector<std::vector<std::uint16_t>>& samples) {
        for (std::size_t c = 0; c < channels.size(); ++c)
            stored[c].insert(stored[c].end(), samples[c].begin(), samples[c].end());
        return true;
    });
    int seen = 0;
    for (const SynthEvent& e : generator.GetPlan().events) {
        if (e.type != EventCodes::kBadData)
            continue;
        ++seen;
        // When no channel has the code, the search ends at `end()` and the difference equals the
        // channel count, which the next assertion catches before it is used as an index.
        const auto c = static_cast<std::size_t>(
            std::find_if(channels.begin(), channels.end(),
                         [&](const SynthChannel& ch) { return ch.code == e.channel; }) -
            channels.begin());
        ASSERT_LT(c, channels.size());
        const int rate = channels[c].rateHz;
        // Rounding up at the start and down at the end keeps only samples inside the stretch. A
        // start at 10.3 s with 25 Hz is position 257.5, so reading begins at 258.
        const auto from = static_cast<std::size_t>(std::ceil(e.startS * rate));
        const auto to = static_cast<std::size_t>(e.EndS() * rate);
        const auto [lo, hi] = std::minmax_element(stored[c].begin() + from, stored[c].begin() + to);
        switch (e.kind) {
            case SynthKind::BadFlat:
                // If the lowest and the highest sample both equal the base value, every sample in
                // between does too.
                EXPECT_EQ(*lo, channels[c].baseValue);
                EXPECT_EQ(*hi, channels[c].baseValue);
                break;
            case SynthKind::BadClip: // both rails reached
                EXPECT_EQ(*lo, 0);
                EXPECT_EQ(*hi, 65535);
                break;
            case SynthKind::BadPop: {
                // Past the bad-data rule's upper limit of the channel (400 steps; never an ECG).
                const std::uint32_t active = channels[c].code >> 8;
                EXPECT_TRUE(active != 17 && active != 19 && active != 22) << "a pop on the ECG " << e.channel;
                EXPECT_GT(*hi - channels[c].baseValue, 400);
                break;
            }
            case SynthKind::BadDropout: // the probe is off: SpO2 reads 0
                EXPECT_EQ(channels[c].code, 21u);
                EXPECT_EQ(*lo, 0);
                EXPECT_EQ(*hi, 0);
                break;
            case SynthKind::BadHum: {
                std::vector<double> x(stored[c].begin() + from, stored[c].begin() + to);
                // The centre must match `mainsHz` above. Q 10 leaves a band 6 Hz wide. The stored
                // values sit on an offset that makes the filter swing at its start, so the first
                // second is left out of the RMS.
                const std::vector<double> hum = Biquad(Biquad::kBandPass, rate, 60, 10).Run(x);
                EXPECT_GT(Rms(hum, 1, e.durationS - 1, rate), 40) << "mains hum at 60 Hz";
                break;
            }
            default:
                ADD_FAILURE() << "bad data of an unknown kind";
        }
    }
    EXPECT_GE(seen, 3);
}

} // namespace
} // namespace QEL::Tools::SynthNight::Test
