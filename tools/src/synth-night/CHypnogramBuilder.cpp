/*
 * Draws a night's sleep stages and body positions, one value per 30-s epoch. BuildStages lays down
 * sleep cycles through StageRun, which cuts them off at the epoch limit, then pads with wake.
 * BuildPositions walks the finished stages, as turning over depends on being awake. Both draw from
 * the caller's random stream, so adding, dropping or reordering a draw changes everything drawn
 * after it.
 */
#include "tools/src/synth-night/CHypnogramBuilder.h"

#include "tools/src/synth-night/SynthPlan.h"

#include <algorithm>

namespace QEL::Tools::SynthNight {

namespace {

// Appends runs of a stage to the caller's vector and silently drops what goes beyond the limit, so
// a cycle may be cut anywhere.
class StageRun {
public:
    StageRun(int epochs, std::vector<int>& out) : m_epochs(epochs), m_out(out) {}
    void Add(int stage, double minutes) {
        // Two epochs a minute, rounded, and at least one: 3.3 minutes give 7 epochs, 0.5 gives 1.
        const int count = std::max(1, static_cast<int>(minutes * 2.0 + 0.5));
        for (int i = 0; i < count && static_cast<int>(m_out.size()) < m_epochs; ++i)
            m_out.push_back(stage);
    }
    bool Full() const { return static_cast<int>(m_out.size()) >= m_epochs; }

private:
    int m_epochs;
    std::vector<int>& m_out;
};

} // namespace

std::vector<int> CHypnogramBuilder::BuildStages(int epochs, CSynthRandom& random) {
    using namespace Stages;
    std::vector<int> stages;
    stages.reserve(static_cast<std::size_t>(epochs));
    // Long nights end awake; short ones are all night, so the last epochs stay asleep.
    const int finalWake = epochs >= 6 * 120 ? random.Int(6, 16) : 0;
    // Holding back the final wake here leaves room for the padding at the end. An 8-hour night has
    // 960 epochs; with 10 held back the cycles stop at 950.
    StageRun run(epochs - finalWake, stages);
    run.Add(kWake, random.Range(8.0, 18.0));
    for (int cycle = 0; !run.Full(); ++cycle) {
        // N3 shrinks and REM grows from cycle to cycle.
        const double n3 = cycle == 0   ? random.Range(25, 38)
                          : cycle == 1 ? random.Range(14, 24)
                          : cycle == 2 ? random.Range(4, 10)
                                       : random.Range(0, 2);
        const double rem = cycle == 0   ? random.Range(6, 10)
                           : cycle == 1 ? random.Range(12, 20)
                           : cycle == 2 ? random.Range(18, 28)
                                        : random.Range(25, 38);
        // N2 takes what N3 and REM leave of the cycle: 92 - 30 - 8 = 54 minutes. With the present
        // ranges at least 37 remain, so the floor of 20 matters only if they are changed.
        const double n2 = std::max(20.0, random.Range(85, 100) - n3 - rem);
        if (cycle > 0 && random.Chance(0.7))
            run.Add(kWake, random.Range(0.5, 2.0));
        run.Add(kN1, cycle == 0 ? random.Range(3, 7) : random.Range(1, 3));
        // With N3 in the cycle, 54 minutes of N2 split into 29.7 before it and 24.3 after. At 1
        // minute or less N3 is left out and the two parts follow each other.
        const double firstN2 = n3 > 1 ? n2 * 0.55 : n2 * 0.8;
        // A brief awakening in the middle of N2 now and then.
        run.Add(kN2, firstN2 * 0.5);
        if (random.Chance(0.5)) {
            run.Add(kWake, 0.5);
            run.Add(kN1, 0.5);
        }
        run.Add(kN2, firstN2 * 0.5);
        if (n3 > 1)
            run.Add(kN3, n3);
        run.Add(kN2, n2 - firstN2);
        run.Add(kRem, rem);
    }
    // Adds the final wake held back above, so the result has exactly one stage per epoch.
    while (static_cast<int>(stages.size()) < epochs)
        stages.push_back(kWake);
    return stages;
}

std::vector<int> CHypnogramBuilder::BuildPositions(const std::vector<int>& stages, CSynthRandom& random) {
    using namespace Positions;
    // Repeated entries are weights: supine, left and right have two places each, prone one.
    constexpr int kChoices[] = {kSupine, kSupine, kLeft, kRight, kLeft, kRight, kProne};
    std::vector<int> positions(stages.size(), kSupine);
    int current = kSupine;
    int sinceChange = 0;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        ++sinceChange;
        // People turn over mostly when they wake briefly; runs last 20 minutes or more.
        const bool awake = stages[i] == Stages::kWake;
        // After a turn the count restarts at 0, so the next can come 41 epochs (20.5 minutes)
        // later at the earliest. Until then the condition stops early and draws no random number.
        if (i > 0 && sinceChange > 40 && (awake ? random.Chance(0.35) : random.Chance(0.004))) {
            int next = current;
            // Draws again until the position differs, so each turn is a real change.
            while (next == current)
                next = kChoices[random.Int(0, 6)];
            current = next;
            sinceChange = 0;
        }
        positions[i] = current;
    }
    return positions;
}

} // namespace QEL::Tools::SynthNight
