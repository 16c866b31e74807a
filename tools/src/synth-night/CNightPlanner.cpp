/*
 * Plans one synthetic night, second by second and event by event, from a set of options and a list
 * of channels. A single Planner object carries the growing plan through a fixed chain of steps:
 * sleep stages come first, then breathing, respiratory events, arousals, limb, EEG and eye
 * activity, bad data, oxygen and finally the heart. Later steps read what earlier ones wrote,
 * either in the plan itself or in per-second maps of occupied time, so the order of the calls is
 * part of the result. Random choices come from generators seeded with the user's seed plus a
 * stream number, and a step whose channel is absent mostly returns without adding events. At the
 * end the events are sorted by start time and described.
 */
#include "tools/src/synth-night/CNightPlanner.h"

#include "tools/src/synth-night/CBreathPlanner.h"
#include "tools/src/synth-night/CCardiacPlanner.h"
#include "tools/src/synth-night/CEventDetails.h"
#include "tools/src/synth-night/CHypnogramBuilder.h"
#include "tools/src/synth-night/CRespDepth.h"
#include "tools/src/synth-night/CSpo2Dropouts.h"
#include "tools/src/synth-night/CSynthRandom.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace QEL::Tools::SynthNight {

namespace {

using namespace EventCodes;
using namespace Stages;

// Independent random streams, so that one part of the plan never shifts another.
enum Stream : std::uint64_t {
    // The later enumerators count up from here, and their values go into the generators. Inserting
    // or reordering entries renumbers the ones after them and changes the night an existing seed
    // gives, so a new stream belongs at the end.
    kHypnogram = 1,
    kBreath,
    kResp,
    kSnoreStream,
    kLegs,
    kWaves,
    kEyes,
    kBad,
    kHeart,
    kSubject,
    kBackground,
    kRealNight
};

// Seconds kept clear around each desaturation.
constexpr int kDipClearance = 15;
// N1 alpha of the real-night background, as a share of wake's.
constexpr double kN1AlphaShare[2] = {0.2, 0.3};

// The order of codes is the order of preference; the order of the channels plays no part. With {6,
// 26, 7} and a recording holding 7 and 26, the answer is 26. A result of 0 means that none is
// present, which callers test before planning anything on the channel.
std::uint32_t FirstPresent(const std::vector<SynthChannel>& channels,
                           std::initializer_list<std::uint32_t> codes) {
    for (std::uint32_t code : codes)
        for (const SynthChannel& c : channels)
            if (c.code == code)
                return code;
    return 0;
}

// Serves for one night: Run moves the finished plan out, so an instance is spent after one call.
// The busy maps are scratch data shared between the steps and never reach the caller.
class Planner {
public:
    Planner(const SynthOptions& options, const std::vector<SynthChannel>& channels)
        : m_options(options), m_channels(channels) {}

    SynthPlan Run() {
        // Even zero or tiny hours give 30 s, so the per-second vectors are never empty and the
        // random ranges that stop 10 or 20 s before the end stay valid.
        m_plan.seconds = std::max(30, static_cast<int>(std::lround(m_options.hours * 3600.0)));
        // Rounds up, so the last epoch may be only partly inside the night: with 30 s epochs, 3610
        // s give 121 epochs, the last holding 10 s. This is why steps that walk the epochs cut
        // their upper bound to the plan's seconds.
        const int epochs = (m_plan.seconds + kEpochSeconds - 1) / kEpochSeconds;
        CSynthRandom hypno(m_options.seed, kHypnogram);
        m_plan.stages = CHypnogramBuilder::BuildStages(epochs, hypno);
        // Positions are built from the stages, so the two calls cannot be swapped.
        m_plan.positions = CHypnogramBuilder::BuildPositions(m_plan.stages, hypno);
        // Without this option the subject keeps the defaults of SynthSubject. The draws share one
        // generator, so a new trait goes after the last one, otherwise the traits behind it change
        // for every seed.
        if (m_options.varySubject) {
            CSynthRandom subject(m_options.seed, kSubject);
            SynthSubject& s = m_plan.subject;
            s.alphaHz = subject.Range(8.5, 11.5);
            s.eegGain = subject.Range(0.7, 1.3);
            s.spindleShiftHz = subject.Range(-1.0, 1.0);
            s.spindleDensity = subject.Range(0.7, 1.4);
            s.deltaGain = subject.Range(0.8, 1.25);
            s.eogGain = subject.Range(0.7, 1.3);
        }
        // Respiratory events need the planned breaths, because SetRespiratoryDrops measures depth
        // against them, and snoring needs both the breath phase and the map of seconds taken by
        // respiratory events.
        PlanBreathing();
        PlanRespiration();
        SetRespiratoryDrops();
        PlanSpontaneousArousals();
        PlanSnoring();
        PlanLegs();
        PlanWaves();
        // Runs after PlanWaves because the N2 delta stretches of the real-night part overwrite the
        // level that PlanWaves gives each second; the other way round they would be lost.
        if (m_options.richBackground) {
            PlanBackground();
            PlanRealNight();
        }
        PlanEyes();
        PlanBadData();
        // Reads the desaturation events that PlanRespiration added and turns them into a curve, so
        // it has to follow that step.
        PlanSpO2();
        if (m_options.badData) {
            CSynthRandom random(m_options.seed, kBad + 100);
            CSpo2Dropouts::Plan(m_plan, FirstPresent(m_channels, {21}), m_options.hours, random);
        }
        // Comes after all respiratory events and arousals are in the list, since both bend the
        // heart rate and one added later would leave no trace in it.
        PlanHeart();
        // Up to here the events lie grouped by the step that added them. The stable sort keeps
        // events with equal starts in the order they were added, so the same plan always comes out
        // in the same order.
        std::stable_sort(m_plan.events.begin(), m_plan.events.end(),
                         [](const SynthEvent& a, const SynthEvent& b) { return a.startS < b.startS; });
        DescribeEvents();
        // The plan is a member, not a local, so a plain return would copy all the vectors of the
        // night.
        return std::move(m_plan);
    }

private:
    // Tests each whole second touched by the span, the one holding `to` included: up to 100.4
    // checks second 100 as well. The loop is cut to the night so that no stage outside it is asked
    // for, and the final line then refuses spans that stick out. From -2 to 30, seconds 0 to 30
    // are checked and the answer is still false.
    bool AsleepOver(double from, double to) const {
        for (int s = std::max(0, static_cast<int>(from));
             s < std::min(m_plan.seconds, static_cast<int>(to) + 1); ++s)
            if (!m_plan.IsAsleep(s))
                return false;
        return from >= 0 && to < m_plan.seconds;
    }
    // The loop needs no bounds of its own because AsleepOver has already refused any span that
    // leaves the night. Keep that call first.
    bool NremOver(double from, double to) const {
        if (!AsleepOver(from, to))
            return false;
        for (int s = static_cast<int>(from); s <= static_cast<int>(to); ++s)
            if (m_plan.StageAt(s) == kRem)
                return false;
        return true;
    }
    // The initialiser is positional and must follow the field order of SynthEvent. What `extra`
    // holds depends on the kind: planned depth and later flow drop for respiration, the lag for a
    // desaturation, 1 for the second leg of a pair, a sign for eye movements. Appending can move
    // the whole vector, so pointers or references to events do not survive a call.
    void Add(SynthKind kind, int type, int subtype, std::uint32_t channel, double start, double duration,
             double amplitude = 0, double frequency = 0, double extra = 0) {
        m_plan.events.push_back({kind, type, subtype, channel, start, duration, amplitude, frequency, extra,
                                 -1.0, std::string()});
    }

    // Draws a rate for each second, then lets CBreathPlanner turn the rates into single breaths
    // and rewrite phase and rate to match them. Phase is counted in breaths, so each whole number
    // it passes is the start of one; ForEachBreath and the heart planning rely on that.
    void PlanBreathing() {
        CSynthRandom random(m_options.seed, kBreath);
        m_plan.breathPhase.resize(m_plan.seconds);
        m_plan.breathRateHz.resize(m_plan.seconds);
        double phase = 0.0;
        double epochOffset = 0.0;
        for (int s = 0; s < m_plan.seconds; ++s) {
            // One offset holds for a whole epoch. Second 0 also meets the condition, so the first
            // epoch gets a draw of its own.
            if (s % kEpochSeconds == 0)
                epochOffset = random.Range(-0.02, 0.02);
            const int stage = m_plan.StageAt(s);
            double rate = stage == kWake ? 0.27 : stage == kN3 ? 0.225 : stage == kRem ? 0.26 : 0.24;
            // REM breathing alone is irregular from second to second. Over all stages the rate
            // stays between 0.205 Hz (N3 at its slowest) and 0.31 Hz (REM at its fastest), about
            // 12 to 19 breaths a minute.
            rate += epochOffset + (stage == kRem ? random.Range(-0.03, 0.03) : 0.0);
            m_plan.breathPhase[s] = phase;
            m_plan.breathRateHz[s] = rate;
            phase += rate;
        }
        // Breath by breath around that rate; the phase then follows the breaths.
        m_plan.breaths = CBreathPlanner::Plan(m_plan.breathRateHz, random, m_options.richBackground);
        CBreathPlanner::Phases(m_plan.breaths, m_plan.seconds, m_plan.breathPhase, m_plan.breathRateHz);
    }

    // Places the events by trial: a random start, duration and lag are drawn and rejected until
    // they fit in sleep and clear of earlier events. Each event placed may bring a linked
    // desaturation and an arousal. The depth stored here is only a target, which
    // SetRespiratoryDrops replaces afterwards.
    void PlanRespiration() {
        const std::uint32_t flow = FirstPresent(m_channels, {6, 26, 7});
        // Leaving here keeps m_respBusy empty. Later steps therefore test for an empty map before
        // they index it.
        if (flow == 0 || m_options.ahi <= 0)
            return;
        CSynthRandom random(m_options.seed, kResp);
        // The index is per hour of sleep, not of recording. An index of 5 over 8 h of sleep gives
        // 40 events: 18 obstructive, 4 central, 4 mixed, and 14 hypopneas that fill what is left,
        // rounding included.
        const int total = static_cast<int>(std::lround(m_options.ahi * m_plan.SleepHours()));
        std::vector<int> subtypes;
        const int obstructive = static_cast<int>(std::lround(total * 0.45));
        const int central = static_cast<int>(std::lround(total * 0.10));
        const int mixed = static_cast<int>(std::lround(total * 0.10));
        subtypes.insert(subtypes.end(), obstructive, kObstructiveApnea);
        subtypes.insert(subtypes.end(), central, kCentralApnea);
        subtypes.insert(subtypes.end(), mixed, kMixedApnea);
        while (static_cast<int>(subtypes.size()) < total)
            subtypes.push_back(kHypopnea);
        // Shuffles the subtypes with the seeded generator. Events are placed in list order and the
        // last ones are dropped if the night fills up; unshuffled, the losses would all fall on
        // hypopneas.
        for (std::size_t i = subtypes.size(); i > 1; --i)
            std::swap(subtypes[i - 1],
                      subtypes[static_cast<std::size_t>(random.Int(0, static_cast<int>(i) - 1))]);

        // One entry per second, 0 meaning free. They are filled before the first attempt, so they
        // have their full size even if no event finds a place.
        m_respBusy.assign(m_plan.seconds, 0);
        m_spo2Busy.assign(m_plan.seconds, 0);
        const std::uint32_t spo2 = FirstPresent(m_channels, {21});
        const std::uint32_t central_ = FirstPresent(m_channels, {1025, 770, 1537, 1282});
        // Counts the tries of all events together, not per event. For 40 events the spacing
        // relaxes after 16,000 tries and the search ends after 90,000.
        long attempts = 0;
        for (int subtype : subtypes) {
            const bool apnea = subtype != kHypopnea;
            for (;;) {
                // Crowded nights relax the spacing rather than miss the requested index.
                const bool crowded = attempts > 400L * total;
                // The gaps are checked around the new event only, and events do not arrive in time
                // order. Two neighbours may thus be 8 s apart when the later one was placed
                // second, or at least 25 s when the earlier one was; on a crowded night the
                // figures are 3 and 10.
                const int gapAfter = crowded ? 10 : 25;
                const int gapBefore = crowded ? 3 : 8;
                // Gives up on the remaining events so that an index too high for the night cannot
                // loop forever. Those already placed stay, so the night then holds fewer than
                // requested.
                if (++attempts > 2000L * total + 10000)
                    return;
                // An apnea of 14 s keeps 10 s at the full drop between its ramps in and out; a
                // hypopnea of 16 s keeps three breaths, at least two of them wholly reduced.
                const int duration = apnea ? (random.Chance(0.12) ? random.Int(40, 60) : random.Int(14, 38))
                                           : random.Int(16, 36);
                const int start = random.Int(0, m_plan.seconds - 1);
                // Oxygen falls after a circulation delay of 20 to 30 s.
                const int lag = random.Int(20, 30);
                // With an SpO2 channel, a hypopnea always desaturates if the dip fits, while one
                // apnea in ten does not. A dip that would run past the end of the night is left
                // out, but the event itself can still be placed. The chance is drawn only when the
                // first tests let it through, so reordering the terms changes the random sequence.
                const bool desaturates = spo2 != 0 && (!apnea || random.Chance(0.9)) &&
                                         start + lag + duration + 10 < m_plan.seconds;
                // The 2 s on either side keep the event from touching wakefulness. The test also
                // guarantees that the event lies inside the night, which the unchecked marking
                // loop below depends on.
                if (!AsleepOver(start - 2, start + duration + 2))
                    continue;
                bool free = true;
                for (int s = std::max(0, start - gapBefore);
                     s < std::min(m_plan.seconds, start + duration + gapAfter); ++s)
                    free = free && m_respBusy[s] == 0;
                // Dips do not overlap, so that each has a baseline of its own before it (only
                // a night too crowded for that lets them).
                const int dipFrom = std::max(0, start + lag - kDipClearance);
                // For a start at 1000 s, a lag of 25 s and a duration of 20 s, the dip runs from
                // 1025 to 1055 s and the seconds from 1010 up to 1070 must be free. The extra 10 s
                // are the recovery, the same 10 s that PlanSpO2 uses to find the lowest point.
                const int dipTo = std::min(m_plan.seconds, start + lag + duration + 10 + kDipClearance);
                for (int s = dipFrom; desaturates && !crowded && s < dipTo; ++s)
                    free = free && m_spo2Busy[s] == 0;
                if (!free)
                    continue;
                // The map stores the subtype itself, so a subtype code has to be nonzero and fit
                // in 8 bits; a code of 0 would leave the seconds looking free.
                for (int s = start; s < start + duration; ++s)
                    m_respBusy[s] = static_cast<std::uint8_t>(subtype);
                // The depth the event measures against its baseline (CRespDepth); the
                // drop that gives it is set once every event is placed.
                const double depth = apnea ? random.Range(0.95, 0.99) : random.Range(0.38, 0.70);
                Add(SynthKind::Respiration, kRespiration, subtype, flow, start, duration, 0, 0, depth);
                const double desaturation = apnea ? random.Int(4, 10) : random.Int(3, 5);
                if (desaturates) {
                    for (int s = start + lag; s < start + lag + duration + 10; ++s)
                        m_spo2Busy[s] = 1;
                    // Here the last event is still the respiratory one, and after the next Add it
                    // is the desaturation. The two assignments tie each to the start of the other,
                    // so they must stay on their own sides of that call.
                    m_plan.events.back().linkedStartS = start + lag;
                    Add(SynthKind::Desaturation, kSpO2, 1, spo2, start + lag, duration + 10, desaturation, 0,
                        lag);
                    m_plan.events.back().linkedStartS = start;
                }
                // The arousal begins in the last second of the event, so the two overlap slightly.
                // It may end after the night does, which is why PlanHeart cuts arousals to the
                // night.
                if (central_ != 0 && random.Chance(0.6))
                    Add(SynthKind::Arousal, kArousal, 1, central_, start + duration - 1, random.Range(3, 12));
                break;
            }
        }
    }

    // Turns each respiratory event's planned depth into the flow drop that
    // gives it against the breaths actually planned around it.
    void SetRespiratoryDrops() {
        // Pointers into the plan's events are used for reading and for writing back. They stay
        // valid only because nothing is added to the list in this method.
        std::vector<SynthEvent*> respiratory;
        for (SynthEvent& e : m_plan.events)
            if (e.kind == SynthKind::Respiration)
                respiratory.push_back(&e);
        // The events were placed at random times, so they are put in time order before CRespDepth
        // gets them.
        std::sort(respiratory.begin(), respiratory.end(),
                  [](const SynthEvent* a, const SynthEvent* b) { return a->startS < b->startS; });
        const std::vector<const SynthEvent*> events(respiratory.begin(), respiratory.end());
        const CRespDepth depth(m_plan.breaths, events);
        // The drops are gathered first and written in a second pass. CRespDepth points at these
        // same events, so writing at once would leave it looking at a mix of planned depths and
        // finished drops.
        std::vector<double> drops;
        for (const SynthEvent* e : respiratory)
            drops.push_back(depth.DropFor(*e, e->extra));
        for (std::size_t i = 0; i < respiratory.size(); ++i)
            respiratory[i]->extra = drops[i];
    }

    // The truth's detail of every event, once the night is planned.
    void DescribeEvents() {
        // No sorting is needed here, because Run has just sorted the whole list. The events'
        // `extra` now holds the flow drop, no longer the planned depth.
        std::vector<const SynthEvent*> respiratory;
        for (const SynthEvent& e : m_plan.events)
            if (e.kind == SynthKind::Respiration)
                respiratory.push_back(&e);
        CEventDetails::Describe(m_plan, CRespDepth(m_plan.breaths, respiratory));
    }

    // Adds about four arousals per hour of sleep that no respiratory event causes. It runs after
    // PlanRespiration because a start inside a respiratory event is refused, and such an arousal
    // would look like the event's own.
    void PlanSpontaneousArousals() {
        const std::uint32_t central = FirstPresent(m_channels, {1025, 770, 1537, 1282});
        if (central == 0)
            return;
        CSynthRandom random(m_options.seed, kResp + 100);
        const int count = static_cast<int>(std::lround(4.0 * m_plan.SleepHours()));
        // Only successes advance i, while each try counts, so a night with little sleep ends the
        // search after about a hundred tries per arousal. A count of 0 skips the loop.
        for (int i = 0, tries = 0; i < count && tries < 100 * (count + 1); ++tries) {
            const double start = random.Range(0, m_plan.seconds - 20);
            const double duration = random.Range(3, 12);
            const int s = static_cast<int>(start);
            // Ten seconds of sleep must come before the start, as the AASM arousal definition
            // asks, so nothing is placed just after falling asleep.
            if (!AsleepOver(start - 10, start + duration) || (!m_respBusy.empty() && m_respBusy[s] != 0))
                continue;
            Add(SynthKind::Arousal, kArousal, 1, central, start, duration);
            ++i;
        }
    }

    // Breath onsets (inspiration starts) within [from, to).
    void ForEachBreath(int from, int to, auto&& fn) const {
        // A breath starts where the phase passes a whole number. With phase 3.9 and rate 0.25 Hz
        // at second 100, the next whole number is 4, so the onset is 100 + 0.1 / 0.25 = 100.4 s
        // and the period passed on is 4 s. Each second yields at most one onset, which holds as
        // long as rates stay under one breath a second.
        for (int s = std::max(0, from); s < std::min(to, m_plan.seconds); ++s) {
            const double p0 = m_plan.breathPhase[s];
            const double next = std::ceil(p0);
            if (next < p0 + m_plan.breathRateHz[s] && next > p0)
                fn(s + (next - p0) / m_plan.breathRateHz[s], 1.0 / m_plan.breathRateHz[s]);
        }
    }

    // Opens runs of snoring in N2 and N3 and puts one snore on most breaths of a run, locked to
    // the breath onsets so that sound and flow agree.
    void PlanSnoring() {
        const std::uint32_t snore = FirstPresent(m_channels, {18, 27});
        if (snore == 0)
            return;
        CSynthRandom random(m_options.seed, kSnoreStream);
        for (int epoch = 0; epoch < static_cast<int>(m_plan.stages.size()); ++epoch) {
            const int stage = m_plan.stages[epoch];
            const bool supine = m_plan.positions[epoch] == Positions::kSupine;
            // The stage is tested first, so other stages draw nothing. Lying supine makes a run
            // three times as likely to start.
            if ((stage != kN2 && stage != kN3) || !random.Chance(supine ? 0.06 : 0.02))
                continue;
            const int from = epoch * kEpochSeconds;
            // A run may outlast its stage; the length is not cut here, the breaths are filtered
            // one by one below.
            const int to = from + random.Int(60, 420);
            ForEachBreath(from, to, [&](double onset, double period) {
                const int s = static_cast<int>(onset);
                const int sEnd = static_cast<int>(onset + period);
                // Leaves out breaths that reach into wake or REM, or that start or end in a
                // respiratory event. The night's end is covered too, as NremOver is false beyond
                // it, which keeps the index s in range.
                if (!NremOver(onset, onset + period) ||
                    (!m_respBusy.empty() &&
                     (m_respBusy[s] != 0 || m_respBusy[std::min(sEnd, m_plan.seconds - 1)] != 0)))
                    return;
                // About one breath in seven stays silent. A snore fills the first 40 % of its
                // breath: 1.6 s of a 4 s period.
                if (random.Chance(0.85))
                    Add(SynthKind::Snore, kSnore, 1, snore, onset, 0.4 * period, random.Range(60, 110));
            });
            // Jumps to the epoch in which the run ends, and the loop's own increment then moves
            // past it, so runs never overlap. With 30 s epochs, a run from epoch 10 (300 s) to 500
            // s sets 16, and the search resumes at epoch 17, at 510 s.
            epoch = to / kEpochSeconds;
        }
    }

    void PlanLegs() {
        const std::uint32_t left = FirstPresent(m_channels, {3342});
        // Falls back to the left channel when there is no separate right one. Both codes are then
        // equal, which also rules out two-legged series further down.
        const std::uint32_t right = FirstPresent(m_channels, {3856, 3342});
        if (left == 0)
            return;
        CSynthRandom random(m_options.seed, kLegs);
        // Its own stream, so that the movements drawn before stay as they were.
        CSynthRandom bilateral(m_options.seed, kLegs + 200);
        m_legBusy.assign(m_plan.seconds, 0);
        // The number of periodic movements still wanted. A placed series takes off its size,
        // counting both legs of a pair as one movement.
        int remaining = static_cast<int>(std::lround(m_options.plmi * m_plan.SleepHours()));
        for (int tries = 0; remaining > 0 && tries < 20000; ++tries) {
            int size = remaining <= 24 ? remaining : random.Int(6, 20);
            if (remaining - size > 0 && remaining - size < 4)
                size = remaining - 4;
            // Four movements are the fewest that make a periodic series under the AASM rule. When
            // only two are wanted, four are still planned and the count goes below zero, which
            // ends the loop.
            size = std::max(size, 4);
            const double interval = random.Range(18, 40);
            const double start = random.Range(0, m_plan.seconds - 1);
            // Room for the whole series plus 10 s: ten movements at 30 s need 310 s. All of it
            // must be NREM sleep, so long series often need many tries.
            const double span = interval * size + 10;
            if (!NremOver(start, start + span))
                continue;
            bool free = true;
            // Periodic movements may lie up to 90 s apart, so 100 s of clear time on each side
            // keep two series from being counted as one. The bounds are tested in the loop because
            // the margin can reach outside the night.
            for (int s = static_cast<int>(start) - 100; s < static_cast<int>(start + span) + 100; ++s)
                free = free && (s < 0 || s >= m_plan.seconds || m_legBusy[s] == 0);
            if (!free)
                continue;
            const int pattern = random.Int(0, 2);
            // A third of the series move both legs (the other within 0.3 s):
            // one truth row per leg, extra 1 marking the second, which the
            // PLM index does not count again.
            const bool both = left != right && bilateral.Chance(1.0 / 3.0);
            double t = start;
            for (int i = 0; i < size; ++i) {
                // At least 0.6 s: the burst's ramps take some 50 ms off what the
                // AASM rule measures (8 uV above rest to within 2 uV), and it must stay an LM.
                const double duration = random.Range(0.6, 5.0);
                // Pattern 0 keeps to the left leg, 1 to the right, and 2 alternates, starting
                // left.
                const std::uint32_t leg = pattern == 0 ? left : pattern == 1 ? right : (i % 2 ? right : left);
                Add(SynthKind::LegMovement, kLegMovement, kPeriodicLeg, leg, t, duration,
                    random.Range(40, 90));
                if (both) {
                    Add(SynthKind::LegMovement, kLegMovement, kPeriodicLeg, leg == left ? right : left,
                        t + bilateral.Range(0.05, 0.3), std::max(0.6, duration * bilateral.Range(0.8, 1.0)),
                        bilateral.Range(40, 90), 0.0, 1.0);
                }
                // Onset to onset, the step is the series interval give or take 5 s, so 13 to 45 s.
                // The clamp holds the 5 to 90 s of the AASM rule and would act only if the ranges
                // above were widened.
                t += std::clamp(interval + random.Range(-5, 5), 5.0, 90.0);
            }
            // Marks the series from its first onset to one interval after its last, so the pauses
            // between the movements count as taken too.
            for (int s = static_cast<int>(start); s < static_cast<int>(t); ++s)
                m_legBusy[s] = 1;
            remaining -= size;
        }
        // Isolated movements, far from any series so that they never read as periodic.
        const int singles = static_cast<int>(std::lround(3.0 * m_plan.SleepHours()));
        for (int i = 0, tries = 0; i < singles && tries < 1000; ++tries) {
            // Starting at least 10 s before the end leaves room for the longest movement, 9.9 s.
            // Unlike the series, these may also fall in REM.
            const double start = random.Range(0, m_plan.seconds - 10);
            if (!AsleepOver(start, start + 10))
                continue;
            bool free = true;
            // The 120 s margin exceeds the 90 s that may link periodic movements, and it applies
            // to other isolated movements as well, since they are marked in the same map.
            for (int s = static_cast<int>(start) - 120; s < static_cast<int>(start) + 120; ++s)
                free = free && (s < 0 || s >= m_plan.seconds || m_legBusy[s] == 0);
            if (!free)
                continue;
            const bool onLeft = random.Chance(0.5);
            Add(SynthKind::LegMovement, kLegMovement, onLeft ? kLegLeft : kLegRight, onLeft ? left : right,
                start, random.Range(0.6, 9.9), random.Range(40, 90));
            for (int s = static_cast<int>(start); s < static_cast<int>(start) + 10; ++s)
                m_legBusy[s] = 1;
            ++i;
        }
    }

    // Places spindles and K-complexes one after another from a single time cursor and sets a delta
    // level for each second, which in N3 alternates between high runs and short lulls.
    void PlanWaves() {
        const std::uint32_t central = FirstPresent(m_channels, {1025, 770, 1537, 1282, 2049, 1794});
        if (central == 0)
            return;
        CSynthRandom random(m_options.seed, kWaves);
        m_plan.deltaUv.assign(m_plan.seconds, 4.0f);
        for (int epoch = 0; epoch < static_cast<int>(m_plan.stages.size()); ++epoch) {
            const int stage = m_plan.stages[epoch];
            const double from = epoch * kEpochSeconds;
            const double to = std::min<double>(from + kEpochSeconds, m_plan.seconds);
            if (stage == kN2 || stage == kN3) {
                // Spindles about four a minute in N2, fewer in N3; K-complexes in N2.
                const double meanGap = (stage == kN2 ? 8.5 : 28.0) / m_plan.subject.spindleDensity;
                for (double t = from + random.Range(0, 5); t < to - 2.5;) {
                    const bool k = stage == kN2 && random.Chance(0.23);
                    const double duration = k ? random.Range(0.6, 1.1) : random.Range(0.5, 2.0);
                    // A wave that would cross the end of its epoch is given up along with the rest
                    // of the epoch, so it never reaches into a different stage.
                    if (t + duration > to - 0.2)
                        break;
                    if (k)
                        Add(SynthKind::KComplex, kWave, kKComplex, central, t, duration,
                            random.Range(60, 90));
                    else
                        Add(SynthKind::Spindle, kWave, kSpindle, central, t, duration, random.Range(18, 32),
                            std::clamp(random.Range(11.5, 15.0) + m_plan.subject.spindleShiftHz, 11.0, 15.5));
                    // The fixed 1.5 s keeps spindles and K-complexes apart even when the random
                    // pause is close to zero.
                    t += duration + 1.5 + random.Exponential(meanGap);
                }
            }
            // The base level for every stage. N3 gets the general 5 here as well, but the runs
            // below overwrite it.
            for (int s = static_cast<int>(from); s < static_cast<int>(to); ++s)
                m_plan.deltaUv[s] = static_cast<float>((stage == kN2     ? 12.0
                                                        : stage == kWake ? 3.0
                                                                         : 5.0) *
                                                       m_plan.subject.deltaGain);
            if (stage == kN3) {
                // Runs of high-amplitude delta over more than half of each N3 epoch.
                for (double t = from; t < to;) {
                    // High runs average 6 s and lulls 2.5 s, so about 70 % of the epoch is high,
                    // well above the 20 % of slow waves that N3 scoring asks for.
                    const double high = random.Range(3, 9);
                    const float amp = static_cast<float>(random.Range(52, 75) * m_plan.subject.deltaGain);
                    // Both loops cut the same cursor down to whole seconds, so a lull starts
                    // exactly on the second where the high run stopped and none is skipped.
                    for (int s = static_cast<int>(t); s < std::min<int>(static_cast<int>(t + high), to); ++s)
                        m_plan.deltaUv[s] = amp;
                    t += high;
                    const double low = random.Range(1, 4);
                    for (int s = static_cast<int>(t); s < std::min<int>(static_cast<int>(t + low), to); ++s)
                        m_plan.deltaUv[s] = static_cast<float>(22.0 * m_plan.subject.deltaGain);
                    t += low;
                }
            }
            if (stage == kRem && random.Chance(0.5))
                Add(SynthKind::Sawtooth, 0, 0, central, from + random.Range(2, 24), random.Range(2, 5),
                    random.Range(20, 30), random.Range(2, 3.5));
        }
    }

    // Background drawn from the seed; rates per minute of the stage.
    void PlanBackground() {
        // Uses the same channel preference as PlanWaves, so the background lies on the channel
        // that carries the spindles and K-complexes. What is added here has type and subtype 0,
        // unlike the events that carry a code.
        const std::uint32_t central = FirstPresent(m_channels, {1025, 770, 1537, 1282, 2049, 1794});
        if (central == 0)
            return;
        CSynthRandom random(m_options.seed, kBackground);
        const SynthSubject& subject = m_plan.subject;
        for (int epoch = 0; epoch < static_cast<int>(m_plan.stages.size()); ++epoch) {
            const int stage = m_plan.stages[epoch];
            const double from = epoch * kEpochSeconds;
            const double to = std::min<double>(from + kEpochSeconds, m_plan.seconds);
            // Spreads occurrences at random with exponential pauses: 3 a minute means 20 s on
            // average between starts. Starting afresh in each epoch does not distort the rate,
            // because such pauses have no memory. Stopping 3 s before the end leaves room for the
            // longest burst, 3 s of alpha.
            auto scatter = [&](double perMinute, auto&& add) {
                for (double t = from + random.Exponential(60.0 / perMinute); t < to - 3.0;
                     t += random.Exponential(60.0 / perMinute))
                    add(t);
            };
            if (stage == kN2 || stage == kN3) {
                // Sigma bursts too short (under 0.5 s) or too weak (under half a spindle) to be spindles.
                scatter(3.0, [&](double t) {
                    // Each burst misses on one side: the short ones may be as strong as a spindle
                    // but last at most 0.45 s, the long ones last long enough but reach 8 at most,
                    // against 18 for the weakest spindle.
                    const bool shortBurst = random.Chance(0.5);
                    Add(SynthKind::SigmaBurst, 0, 0, central, t,
                        shortBurst ? random.Range(0.2, 0.45) : random.Range(0.6, 1.5),
                        shortBurst ? random.Range(15, 28) : random.Range(4, 8),
                        std::clamp(random.Range(11.5, 15.0) + subject.spindleShiftHz, 11.0, 15.5));
                });
            }
            if (stage == kN2) {
                // Isolated slow waves, rounder and smaller than K-complexes.
                scatter(2.0, [&](double t) {
                    // Even with the highest drawn delta gain, 1.25, the amplitude stays near 32,
                    // about half that of the smallest K-complex.
                    Add(SynthKind::SlowWave, 0, 0, central, t, random.Range(0.8, 1.4),
                        random.Range(14, 26) * subject.deltaGain);
                });
            }
            if (stage == kRem || stage == kN1) {
                // REM's alpha runs 1 to 2 Hz slower than the sleeper's wake alpha.
                scatter(1.0, [&](double t) {
                    Add(SynthKind::AlphaBurst, 0, 0, central, t, random.Range(1.0, 3.0), random.Range(8, 16),
                        stage == kRem ? subject.alphaHz - random.Range(1.0, 2.0)
                                      : subject.alphaHz + random.Range(-0.5, 0.5));
                });
            }
            if (stage == kN1) {
                scatter(1.0, [&](double t) {
                    Add(SynthKind::VertexWave, 0, 0, central, t, random.Range(0.2, 0.4),
                        random.Range(25, 45));
                });
            }
            if (stage == kWake) {
                scatter(0.5, [&](double t) {
                    Add(SynthKind::MovementArtefact, 0, 0, central, t, random.Range(0.5, 3.0),
                        random.Range(60, 150));
                });
                // At most one per wake epoch, in one out of twenty. Starting within 10 s and
                // lasting up to 20 s, it ends within a 30 s epoch.
                if (random.Chance(0.05))
                    Add(SynthKind::SweatArtefact, 0, 0, central, from + random.Range(0, 10),
                        random.Range(10, 20), random.Range(30, 60), random.Range(0.1, 0.3));
            }
        }
    }

    // What real nights show beyond the events (its own stream, so the
    // background above stays as it was): wake with the eyes open half of the
    // time (alpha mostly gone, saccades, blinks and muscle, all seen on the
    // frontal EEG as well), alpha dropping out of N1 in stretches (under half
    // of each epoch, as the AASM defines N1), delta in N2 below the N3
    // criterion, and little muscle left in sleep.
    void PlanRealNight() {
        const std::uint32_t eog = FirstPresent(m_channels, {2306, 2562});
        CSynthRandom random(m_options.seed, kRealNight);
        const SynthSubject& subject = m_plan.subject;
        // The reference for N1 alpha: with shares of 0.2 to 0.3, the stretches there come to 3.6
        // to 5.4.
        const double wakeAlpha = 18.0;
        // The -1 stays on each second for which no alpha level is set below, such as wake with the
        // eyes closed. Real levels are positive, so the two cannot be confused.
        m_plan.alphaUv.assign(m_plan.seconds, -1.0f);
        m_plan.muscleUv.assign(m_plan.seconds, 0.0f);
        // Carried from epoch to epoch, so the eyes stay open or closed over several epochs of wake
        // instead of being drawn anew each time.
        bool eyesOpen = random.Chance(0.5);
        for (int epoch = 0; epoch < static_cast<int>(m_plan.stages.size()); ++epoch) {
            const int stage = m_plan.stages[epoch];
            const int from = epoch * kEpochSeconds;
            const int to = std::min(from + kEpochSeconds, m_plan.seconds);
            // The whole seconds inside [a, b).
            auto fill = [&](std::vector<float>& v, double a, double b, double value) {
                // Rounds inwards: from 12.4 to 15.8 only seconds 13 and 14 are set. The epoch
                // bounds keep a stretch out of the neighbouring stage and, in a short last epoch,
                // inside the vector.
                for (int s = std::max(from, static_cast<int>(std::ceil(a)));
                     s < std::min(to, static_cast<int>(std::floor(b))); ++s)
                    v[static_cast<std::size_t>(s)] = static_cast<float>(value);
            };
            // Stretches of 2 s to `longest` s over `share` of the epoch, each at `level()`.
            auto stretches = [&](std::vector<float>& v, double share, double longest, auto level) {
                // The seconds still to hand out. Stretches may overlap and lose their partial
                // seconds in fill, so the share is an upper limit, not an exact amount. In a 30 s
                // epoch, a share of 0.03 leaves 0.9 s and adds nothing.
                double left = kEpochSeconds * share;
                for (int tries = 0; left > 1.0 && tries < 8; ++tries) {
                    const double length = std::min(left, random.Range(2.0, longest));
                    const double start = from + random.Range(0.0, kEpochSeconds - length);
                    fill(v, start, start + length, level());
                    left -= length;
                }
            };
            if (stage == kWake) {
                // A 30 % chance per epoch keeps one state for a little over three wake epochs on
                // average.
                if (random.Chance(0.3))
                    eyesOpen = !eyesOpen;
                fill(m_plan.muscleUv, from, to, eyesOpen ? random.Range(3, 7) : random.Range(1.5, 3.5));
                if (eyesOpen) {
                    // Replaces the alpha for the whole epoch with a level far below the 18 of wake
                    // with closed eyes.
                    fill(m_plan.alphaUv, from, to, random.Range(2, 6));
                    if (eog != 0) {
                        // One saccade every 4 s on average. The last second of the epoch is left
                        // out so that the longest, 0.8 s, still ends inside it.
                        for (double t = from + random.Exponential(4.0); t < to - 1.0;
                             t += random.Exponential(4.0))
                            Add(SynthKind::WakeSaccade, 0, 0, eog, t, random.Range(0.3, 0.8),
                                random.Range(40, 130), 0, random.Chance(0.5) ? 1.0 : -1.0);
                        for (double t = from + random.Exponential(5.0); t < to - 1.0;
                             t += random.Exponential(5.0))
                            Add(SynthKind::Blink, 0, 0, eog, t, random.Range(0.25, 0.4),
                                random.Range(80, 200));
                    }
                } else if (eog != 0) {
                    for (double t = from + random.Exponential(20.0); t < to - 1.0;
                         t += random.Exponential(20.0))
                        Add(SynthKind::Blink, 0, 0, eog, t, random.Range(0.25, 0.4), random.Range(60, 150));
                }
            } else {
                // Any sleep closes the eyes, so the first wake epoch afterwards finds them open
                // only if the 30 % flip comes up.
                eyesOpen = false;
            }
            if (stage == kN1) {
                fill(m_plan.muscleUv, from, to, random.Range(0.8, 2.0));
                // Alpha back in stretches over 10 to 45 % of the epoch, attenuated
                // (a fifth to under a third of wake's): an alpha of wake's
                // strength after 10 s of sleep is an arousal.
                stretches(m_plan.alphaUv, random.Range(0.10, 0.45), 6.0,
                          [&] { return wakeAlpha * random.Range(kN1AlphaShare[0], kN1AlphaShare[1]); });
            }
            if (stage == kN2) {
                fill(m_plan.muscleUv, from, to, random.Range(0.3, 1.0));
                // Stretches of delta over up to 30 % of the epoch, under 75 uV peak to peak.
                stretches(m_plan.deltaUv, random.Range(0.0, 0.30), 5.0,
                          [&] { return random.Range(20, 33) * subject.deltaGain; });
            }
        }
    }

    // Plans bursts of rapid movements in REM and slow rolling ones around sleep onset. The sign
    // passed as the last argument gives each movement one of two directions at random.
    void PlanEyes() {
        const std::uint32_t eog = FirstPresent(m_channels, {2306, 2562});
        if (eog == 0)
            return;
        CSynthRandom random(m_options.seed, kEyes);
        const int epochs = static_cast<int>(m_plan.stages.size());
        for (int epoch = 0; epoch < epochs; ++epoch) {
            const int stage = m_plan.stages[epoch];
            const double from = epoch * kEpochSeconds;
            const double to = std::min<double>(from + kEpochSeconds, m_plan.seconds);
            if (stage == kRem) {
                for (double t = from + random.Exponential(10); t < to - 1;) {
                    const int burst = random.Int(2, 6);
                    // The time is tested again inside the burst, so a burst is cut short at the
                    // end of the epoch. With a second to spare, even a 0.9 s movement does not run
                    // over into the next stage.
                    for (int i = 0; i < burst && t < to - 1; ++i) {
                        const double duration = random.Range(0.5, 0.9);
                        Add(SynthKind::RapidEyeMovement, kEyeMovement, kRapidEye, eog, t, duration,
                            random.Range(90, 180), 0, random.Chance(0.5) ? 1.0 : -1.0);
                        t += duration + random.Range(0.1, 0.6);
                    }
                    // At least 3 s of rest separate bursts, far more than the 0.1 to 0.6 s between
                    // the movements of one burst.
                    t += 3 + random.Exponential(18);
                }
            }
            // Slow rolling movements while drowsing off: the last wake epoch before N1 and early N1.
            const bool beforeN1 = stage == kWake && epoch + 1 < epochs && m_plan.stages[epoch + 1] == kN1;
            // Any N1 epoch not following N2 counts, so a long stretch of N1 keeps its slow
            // movements throughout, while N1 reached by lightening from N2 has none. The index
            // test protects the first epoch.
            const bool earlyN1 = stage == kN1 && epoch > 0 && m_plan.stages[epoch - 1] != kN2;
            if (beforeN1 || earlyN1) {
                // The last 5 s are left out because a slow movement can last that long.
                for (double t = from + random.Range(1, 8); t < to - 5;) {
                    const double duration = random.Range(2, 5);
                    Add(SynthKind::SlowEyeMovement, kEyeMovement, kSlowEye, eog, t, duration,
                        random.Range(60, 110), 0, random.Chance(0.5) ? 1.0 : -1.0);
                    t += duration + random.Range(3, 10);
                }
            }
        }
    }

    void PlanBadData() {
        if (!m_options.badData)
            return;
        std::vector<std::uint32_t> electrodes;
        // Pops go where the bad-data rule can see them: an ECG channel's upper
        // limit (5000 steps of 8 uV) lies far above any electrode pop.
        std::vector<std::uint32_t> poppable;
        for (const SynthChannel& c : m_channels) {
            // Codes below 256 have nothing in their upper byte, the part read as the active
            // electrode below.
            if (c.code < 256)
                continue;
            electrodes.push_back(c.code);
            // The ECG codes that PlanHeart looks for, 4370, 4882 and 5650, give 17, 19 and 22
            // here.
            const std::uint32_t active = c.code >> 8;
            if (active != 17 && active != 19 && active != 22)
                poppable.push_back(c.code);
        }
        if (electrodes.empty())
            return;
        CSynthRandom random(m_options.seed, kBad);
        // Three an hour, rounded up and never fewer than one: 8 h give 24 and a ten-minute night
        // gives 1.
        const int count = std::max(1, static_cast<int>(std::ceil(m_options.hours * 3)));
        for (int i = 0; i < count; ++i) {
            const int kind = random.Int(0, 3);
            // If the recording has ECG electrodes only, pops go on those rather than being
            // dropped.
            const std::vector<std::uint32_t>& among = kind == 1 && !poppable.empty() ? poppable : electrodes;
            const std::uint32_t channel =
                among[static_cast<std::size_t>(random.Int(0, static_cast<int>(among.size()) - 1))];
            const double duration = kind == 0   ? random.Range(10, 60)
                                    : kind == 1 ? random.Range(1, 3)
                                    : kind == 2 ? random.Range(10, 90)
                                                : random.Range(5, 30);
            // The lower limit of 1 keeps the range valid when the piece is longer than the night:
            // 90 s in a 30 s night start within the first second and run past the end.
            const double start = random.Range(0, std::max(1.0, m_plan.seconds - duration - 1));
            // The order must match the numbers used above for channel and duration: 0 hum, 1 pop,
            // 2 flat, 3 clip.
            const SynthKind kinds[] = {SynthKind::BadHum, SynthKind::BadPop, SynthKind::BadFlat,
                                       SynthKind::BadClip};
            // An electrode pop jumps well past any plausible EEG, EOG or leg deflection.
            Add(kinds[kind], kBadData, 1, channel, start, duration, kind == 1 ? random.Range(600, 1200) : 100,
                m_options.mainsHz);
        }
    }

    // Builds the oxygen curve as a baseline that changes every hour, less one triangular dip for
    // each desaturation event.
    void PlanSpO2() {
        CSynthRandom random(m_options.seed, kHeart + 1);
        m_plan.spo2.assign(m_plan.seconds, 96.0f);
        for (int s = 0; s < m_plan.seconds; s += 3600) {
            const float baseline = static_cast<float>(random.Int(95, 97));
            std::fill(m_plan.spo2.begin() + s, m_plan.spo2.begin() + std::min(m_plan.seconds, s + 3600),
                      baseline);
        }
        // Dips are collected apart from the baseline so that, where two overlap on a crowded
        // night, the deeper one counts instead of their sum.
        std::vector<float> drop(m_plan.seconds, 0.0f);
        for (const SynthEvent& e : m_plan.events) {
            if (e.kind != SynthKind::Desaturation)
                continue;
            const int a = static_cast<int>(e.startS);
            const int nadir = static_cast<int>(e.EndS()) - 10;
            const int end = static_cast<int>(e.EndS());
            for (int s = a; s <= end && s < m_plan.seconds; ++s) {
                // A straight fall to the lowest point, then 10 s back up. For a dip of 4 from 1025
                // to 1055 s, the lowest point is at 1045 s; at 1035 s the drop is 2, and at 1050 s
                // it is 2 again. The max guards the division for a dip with no falling part.
                const double f = s <= nadir ? double(s - a) / std::max(1, nadir - a) : double(end - s) / 10.0;
                drop[s] = std::max(drop[s], static_cast<float>(e.amplitude * f));
            }
        }
        for (int s = 0; s < m_plan.seconds; ++s)
            m_plan.spo2[s] -= drop[s];
    }

    // Builds the rate per second from stage, slow drift and events, then derives the beats from
    // it, either here or in CCardiacPlanner. The breath phase must be ready, as the beat intervals
    // follow it.
    void PlanHeart() {
        CSynthRandom random(m_options.seed, kHeart);
        m_plan.heartRate.assign(m_plan.seconds, 60.0f);
        double drift = 0.0;
        for (int s = 0; s < m_plan.seconds; ++s) {
            const int stage = m_plan.StageAt(s);
            // A random walk: each second adds a small step to the last value, so the rate wanders
            // slowly, and the clamp keeps it within 6 beats of the stage's level.
            drift = std::clamp(drift + random.Normal() * 0.15, -6.0, 6.0);
            const double base = stage == kWake ? 70
                                : stage == kN1 ? 65
                                : stage == kN2 ? 61
                                : stage == kN3 ? 58
                                               : 66;
            m_plan.heartRate[s] = static_cast<float>(base + drift);
        }
        for (const SynthEvent& e : m_plan.events) {
            if (e.kind == SynthKind::Respiration) {
                // The rate is 4 lower during the event, then jumps by 12 at its end and settles
                // over 15 s: 5 s later 8 are left. Respiratory events do not overlap, so the
                // lowest rate is 58 - 6 - 4 = 48 and the division by it further down is sound.
                for (int s = static_cast<int>(e.startS); s < static_cast<int>(e.EndS()); ++s)
                    m_plan.heartRate[s] -= 4.0f;
                for (int i = 0; i < 15 && static_cast<int>(e.EndS()) + i < m_plan.seconds; ++i)
                    m_plan.heartRate[static_cast<int>(e.EndS()) + i] +=
                        static_cast<float>(12.0 * (15 - i) / 15.0);
            } else if (e.kind == SynthKind::Arousal) {
                for (int s = static_cast<int>(e.startS);
                     s < std::min<int>(static_cast<int>(e.EndS()) + 1, m_plan.seconds); ++s)
                    m_plan.heartRate[s] += 6.0f;
            }
        }
        m_plan.ecgChannel = FirstPresent(m_channels, {4882, 4370, 5650});
        // The rate curve and the ECG channel are already set, as both are part of the plan handed
        // over. The simple beat loop below then does not run.
        if (m_options.cardiacEvents) {
            CCardiacPlanner::Plan(m_plan, m_options.seed, m_options.ecgArtefactsBeforeEctopy,
                                  m_options.mainsHz, {m_options.ecgRunHumHz, m_options.ecgRunHumSteps});
            return;
        }
        const double end = m_plan.seconds;
        bool compensate = false;
        for (double t = random.Range(0.2, 0.8); t < end;) {
            m_plan.beats.push_back(t);
            const int s = std::min(static_cast<int>(t), m_plan.seconds - 1);
            // Carries the phase forward within the second, so that the breathing effect does not
            // move in one-second steps.
            const double phase = m_plan.breathPhase[s] + m_plan.breathRateHz[s] * (t - s);
            // Respiratory sinus arrhythmia: shorter intervals while breathing in.
            double rr = 60.0 / m_plan.heartRate[s] * (1.0 - 0.045 * std::sin(2.0 * M_PI * phase)) *
                        (1.0 + 0.01 * random.Normal());
            // About one beat in 700 is followed by an early one, some five an hour at 60 a minute.
            // None follows straight after an early beat, so they never come in pairs.
            const bool early = !compensate && random.Chance(1.0 / 700.0);
            // Gets one entry per beat, in step with the beat times. The flag falls on the early
            // beat itself, as `compensate` was set while the beat before it was handled.
            m_plan.ectopic.push_back(compensate ? 1 : 0);
            if (compensate)
                rr *= 1.38;
            compensate = early;
            // The short interval (0.62) and the long one after it (1.38) add up to two normal
            // ones. With 1 s intervals and a beat at 100, the early beat falls at 100.62 and the
            // next at about 102, back on the old rhythm.
            t += early ? rr * 0.62 : rr;
        }
    }

    // Options and channels are only referenced, so both must outlive the planner.
    const SynthOptions& m_options;
    const std::vector<SynthChannel>& m_channels;
    SynthPlan m_plan;
    // Holds the subtype of the respiratory event in each second, 0 for none. It is empty if no
    // respiration was planned.
    std::vector<std::uint8_t> m_respBusy;
    // Seconds covered by a desaturation, recovery included. Used only while respiratory events are
    // being placed.
    std::vector<std::uint8_t> m_spo2Busy;
    // Seconds taken by leg movements, shared by the periodic series and the isolated ones so that
    // they keep their distance.
    std::vector<std::uint8_t> m_legBusy;
};

} // namespace

// Makes a new Planner for each call, so nothing carries over from one night to the next. The
// references it keeps are valid, because it lives only until the end of this statement.
SynthPlan CNightPlanner::Plan(const SynthOptions& options, const std::vector<SynthChannel>& channels) {
    return Planner(options, channels).Run();
}

} // namespace QEL::Tools::SynthNight
