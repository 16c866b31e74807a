/*
 * Plans the heartbeats of a recording and the cardiac events that go with them. It places rhythm
 * episodes and ectopic runs at random times, turns the rhythm episodes into a rate per second,
 * then walks from beat to beat and works each episode in when its time comes. ST episodes are laid
 * over the finished beats at the end. The plan's length, heart rate, breathing phase and rate,
 * arousals and respiratory events are read here, so they must be filled in first. The beat lists
 * run in parallel, one entry per beat in each.
 */
#include "tools/src/synth-night/CCardiacPlanner.h"

#include "tools/src/synth-night/CSynthRandom.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QEL::Tools::SynthNight {

namespace {

constexpr std::uint64_t kCardiacStream = 0xCA4D;
// The ordinary rate is held between these limits, which keeps it apart from the episodes' 35 to 38
// and 100 to 130 bpm.
constexpr double kLowestBpm = 50.0;
constexpr double kHighestBpm = 78.0;
constexpr double kEpisodesPerHour = 2.0;
constexpr double kClearanceS = 60.0;
constexpr double kRampS = 20.0;
// A stream of its own, so that switching the artefacts on leaves the beats unchanged.
constexpr std::uint64_t kArtefactStream = 0xCA4E;
constexpr double kArtefactS = 10.0;
constexpr double kArtefactEndLowS = 0.2;
constexpr double kArtefactEndHighS = 2.6;
constexpr double kHumBeforeRunS = 15.0;
constexpr double kHumAfterRunS = 25.0;

enum class Kind { Tachycardia, Bradycardia, Pause, Wide, Narrow, Single };

struct Episode {
    Kind kind;
    double startS;
    double durationS; // rhythm episodes
    int beats;        // runs
    double value;     // bpm of the episode, or the pause in s
};

} // namespace

// Needs at least one second, and an entry per second in heartRate, breathPhase and breathRateHz.
void CCardiacPlanner::Plan(SynthPlan& plan, std::uint64_t seed, bool artefactsBefore, int mainsHz,
                           EcgRunHum hum) {
    CSynthRandom random(seed, kCardiacStream);
    CSynthRandom artefactRandom(seed, kArtefactStream);
    const int seconds = plan.seconds;
    const double hours = seconds / 3600.0;
    for (float& bpm : plan.heartRate) {
        bpm = std::clamp(bpm, static_cast<float>(kLowestBpm), static_cast<float>(kHighestBpm));
    }

    // Episodes, none within a minute of another.
    std::vector<Episode> episodes;
    std::vector<std::uint8_t> busy(static_cast<std::size_t>(seconds), 0);
    // Tries up to 200 random starts and drops the episode if none fits. The recording must be
    // longer than the episode plus a minute on each side: a pause of length 8 needs more than 128
    // s.
    auto place = [&](Kind kind, double length, int beats, double value) {
        for (int tries = 0; tries < 200; ++tries) {
            const double start =
                random.Range(kClearanceS, std::max(kClearanceS + 1.0, seconds - length - kClearanceS));
            bool free = start + length + kClearanceS < seconds;
            // Looks for other episodes up to a minute either side. Only the episode itself is
            // marked as busy below, so neighbours keep one minute between them and not two.
            for (int s = static_cast<int>(start - kClearanceS);
                 free && s < static_cast<int>(start + length + kClearanceS); ++s) {
                free = s >= 0 && busy[static_cast<std::size_t>(s)] == 0;
            }
            if (!free) {
                continue;
            }
            for (int s = static_cast<int>(start); s < static_cast<int>(start + length) + 1 && s < seconds;
                 ++s) {
                busy[static_cast<std::size_t>(s)] = 1;
            }
            episodes.push_back({kind, start, length, beats, value});
            return;
        }
    };
    // Count of each kind: 8 hours give 16, so up to 96 episodes in all. A short recording still
    // tries one of each.
    const int each = std::max(1, static_cast<int>(std::lround(kEpisodesPerHour * hours)));
    for (int i = 0; i < each; ++i) {
        place(Kind::Tachycardia, random.Range(30, 120), 0, random.Range(100, 130));
        place(Kind::Bradycardia, random.Range(30, 90), 0, random.Range(35, 38));
        place(Kind::Pause, 8, 0, random.Range(3.5, 6.0));
        const double wideBpm = random.Range(140, 180);
        const int wideBeats = random.Int(4, 12);
        // Length of the run, plus 3 s for the wait until the next sinus beat and the longer
        // interval after the run: 6 beats at 150 bpm take 2.4 + 3 = 5.4 s.
        place(Kind::Wide, wideBeats * 60.0 / wideBpm + 3, wideBeats, wideBpm);
        const double narrowBpm = random.Range(140, 180);
        const int narrowBeats = random.Int(6, 30);
        place(Kind::Narrow, narrowBeats * 60.0 / narrowBpm + 3, narrowBeats, narrowBpm);
        place(Kind::Single, 3, 1, 0.0);
    }
    // The walk over the beats takes the episodes with an index that only moves forward, so they
    // must be in order of start.
    std::sort(episodes.begin(), episodes.end(),
              [](const Episode& a, const Episode& b) { return a.startS < b.startS; });

    // Rhythm episodes set the rate per second: tachycardia ramps in and out.
    std::vector<float> bpm = plan.heartRate;
    for (const Episode& e : episodes) {
        for (int s = static_cast<int>(e.startS); s < static_cast<int>(e.startS + e.durationS) && s < seconds;
             ++s) {
            const double u = s - e.startS;
            const double base = plan.heartRate[static_cast<std::size_t>(s)];
            if (e.kind == Kind::Tachycardia) {
                // The ramp runs from the ordinary rate to the episode's over 20 s: from 60 towards
                // 120 bpm, 10 s in gives a share of 0.5 and 90 bpm. An episode under 40 s turns
                // back before the full rate; at 30 s the share peaks at 0.75.
                const double share = std::clamp(std::min(u, e.durationS - u) / kRampS, 0.0, 1.0);
                bpm[static_cast<std::size_t>(s)] = static_cast<float>(base + share * (e.value - base));
            } else if (e.kind == Kind::Bradycardia) {
                // No ramp here: the rate drops at once and returns at once.
                bpm[static_cast<std::size_t>(s)] = static_cast<float>(e.value);
            }
        }
    }

    // PTT shortening: arousals and the 15 s after respiratory events.
    std::vector<float> shorter(static_cast<std::size_t>(seconds), 0.0f);
    for (const SynthEvent& e : plan.events) {
        double from = 0.0;
        double to = 0.0;
        if (e.kind == SynthKind::Arousal) {
            from = e.startS;
            to = e.EndS();
        } else if (e.kind == SynthKind::Respiration) {
            from = e.EndS();
            to = e.EndS() + 15.0;
        } else {
            continue;
        }
        // One amount per event, 20 to 40 ms. Where events overlap, the larger one holds; they do
        // not add up.
        const float amount = static_cast<float>(random.Range(0.020, 0.040));
        for (int s = std::max(0, static_cast<int>(from)); s < std::min(seconds, static_cast<int>(to)); ++s) {
            shorter[static_cast<std::size_t>(s)] = std::max(shorter[static_cast<std::size_t>(s)], amount);
        }
    }

    const std::uint32_t ecg = plan.ecgChannel;
    // Appends to plan.events, which can move its elements, so it must not be called while looping
    // over them or holding a reference to one.
    auto addEvent = [&](int subtype, double start, double duration) {
        SynthEvent e;
        e.kind = SynthKind::Cardiac;
        e.type = EventCodes::kEcg;
        e.subtype = subtype;
        e.channel = ecg;
        e.startS = start;
        e.durationS = duration;
        plan.events.push_back(e);
    };
    // A clip or flat stretch of the ECG ending shortly before the ectopy that starts at `first`.
    auto artefactBefore = [&](double first) {
        if (!artefactsBefore) {
            return;
        }
        const bool clip = artefactRandom.Chance(0.5);
        // With `first` at 100 s and a draw of 1 s, the artefact runs from 89 to 99 s.
        const double end = first - artefactRandom.Range(kArtefactEndLowS, kArtefactEndHighS);
        SynthEvent e;
        e.kind = clip ? SynthKind::BadClip : SynthKind::BadFlat;
        e.type = EventCodes::kBadData;
        e.subtype = 1;
        e.channel = ecg;
        e.startS = end - kArtefactS;
        e.durationS = kArtefactS;
        e.amplitude = 100;
        e.frequencyHz = mainsHz;
        plan.events.push_back(e);
    };
    // The one place that adds a beat, which keeps beats, ectopic and pulseDelayS the same length.
    // Label 0 is a sinus beat, 1 a beat of a wide run, 2 a beat of a narrow run or a single early
    // one.
    auto push = [&](double t, std::uint8_t label) {
        plan.beats.push_back(t);
        plan.ectopic.push_back(label);
        const int s = std::clamp(static_cast<int>(t), 0, seconds - 1);
        plan.pulseDelayS.push_back(static_cast<float>(kPulseDelayS - shorter[static_cast<std::size_t>(s)]));
    };
    auto sinusRr = [&](double t) {
        const int s = std::clamp(static_cast<int>(t), 0, seconds - 1);
        // The stored phase is that of the start of the second; the breathing rate carries it on to
        // t.
        const double phase = plan.breathPhase[static_cast<std::size_t>(s)] +
                             plan.breathRateHz[static_cast<std::size_t>(s)] * (t - s);
        // Breathing moves the interval by 4.5 % either way, shortest a quarter into the breath: at
        // 60 bpm from 0.955 to 1.045 s, before 1 % of random spread.
        return 60.0 / bpm[static_cast<std::size_t>(s)] * (1.0 - 0.045 * std::sin(2.0 * M_PI * phase)) *
               (1.0 + 0.01 * random.Normal());
    };

    std::size_t next = 0;
    for (double t = random.Range(0.2, 0.8); t < seconds;) {
        push(t, 0);
        double rr = sinusRr(t);
        // An episode starts at the first beat at or after its planned time, and a beat takes up
        // one episode at most.
        if (next < episodes.size() && t >= episodes[next].startS) {
            const Episode e = episodes[next++];
            switch (e.kind) {
                // The rate was already set in bpm, so the two rhythm episodes only add their event
                // here.
                case Kind::Tachycardia: {
                    // Scored where the rate lies well above 90: the ramps' outer halves left out.
                    addEvent(EventCodes::kTachycardia, e.startS + kRampS / 2, e.durationS - kRampS);
                    break;
                }
                case Kind::Bradycardia:
                    addEvent(EventCodes::kBradycardia, e.startS, e.durationS);
                    break;
                case Kind::Pause:
                    addEvent(EventCodes::kHeartPause, t, e.value);
                    // The beat at t is already stored, so replacing the interval leaves the gap
                    // right after it.
                    rr = e.value;
                    break;
                case Kind::Wide:
                case Kind::Narrow: {
                    const double runRr = 60.0 / e.value;
                    const std::uint8_t label = e.kind == Kind::Wide ? 1 : 2;
                    // The run starts one of its own short intervals after the sinus beat at t. At
                    // 150 bpm and t = 100, four beats fall at 100.4, 100.8, 101.2 and 101.6 s, and
                    // the event lasts 1.2 s.
                    const double first = t + runRr;
                    artefactBefore(first);
                    double u = first;
                    for (int i = 0; i < e.beats; ++i, u += runRr) {
                        push(u, label);
                    }
                    // The loop leaves u one interval past the last beat.
                    const double last = u - runRr;
                    addEvent(e.kind == Kind::Wide ? EventCodes::kWideComplex : EventCodes::kNarrowComplex,
                             first, last - first);
                    if (hum.steps > 0.0) {
                        SynthEvent h;
                        h.kind = SynthKind::EcgHum;
                        h.channel = ecg;
                        h.startS = std::max(0.0, first - kHumBeforeRunS);
                        // Measured from the start after its limit at 0, so the end stays 25 s
                        // after the last beat of the run.
                        h.durationS = last + kHumAfterRunS - h.startS;
                        h.amplitude = hum.steps;
                        h.frequencyHz = hum.hz;
                        plan.events.push_back(h);
                    }
                    // Moving t to the last beat of the run makes the step at the end of the loop
                    // count from there. The next sinus beat comes late, by 30 % after a wide run
                    // and 10 % after a narrow one.
                    t = last;
                    rr = sinusRr(t) * (e.kind == Kind::Wide ? 1.3 : 1.1);
                    break;
                }
                case Kind::Single:
                    // The early beat comes after 70 % of the interval due, 0.7 s where 1 s was
                    // expected, and a normal interval follows it. It gets a label but no cardiac
                    // event.
                    t += rr * 0.7;
                    artefactBefore(t);
                    push(t, 2);
                    rr = sinusRr(t);
                    break;
            }
        }
        t += rr;
    }

    // ST episodes, independent of the rhythm.
    const int stCount = std::max(1, static_cast<int>(std::lround(1.5 * hours)));
    for (int i = 0; i < stCount; ++i) {
        const double length = random.Range(60, 300);
        const double start = random.Range(60, std::max(61.0, seconds - length - 60));
        const double shift = random.Range(100, 250) * (random.Chance(0.5) ? 1 : -1);
        bool overlaps = false;
        // Episodes keep 30 s between them. One that comes too close, or would run past the end, is
        // dropped and not drawn again, so there can be fewer than stCount.
        for (const SynthPlan::StEpisode& other : plan.stEpisodes) {
            overlaps = overlaps ||
                       (start < other.startS + other.durationS + 30 && other.startS < start + length + 30);
        }
        if (!overlaps && start + length < seconds) {
            plan.stEpisodes.push_back({start, length, shift});
        }
    }
    std::sort(
        plan.stEpisodes.begin(), plan.stEpisodes.end(),
        [](const SynthPlan::StEpisode& a, const SynthPlan::StEpisode& b) { return a.startS < b.startS; });
    // Sized from the finished beats, so no beat may be added after this. Beats outside the ST
    // episodes keep a shift of 0.
    plan.stShiftUv.assign(plan.beats.size(), 0.0f);
    for (std::size_t i = 0; i < plan.beats.size(); ++i) {
        for (const SynthPlan::StEpisode& e : plan.stEpisodes) {
            if (plan.beats[i] >= e.startS && plan.beats[i] < e.startS + e.durationS) {
                plan.stShiftUv[i] = static_cast<float>(e.shiftUv);
            }
        }
    }
}

} // namespace QEL::Tools::SynthNight
