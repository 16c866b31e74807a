/*
 * Lays breaths end to end over the recording and answers where in them a given time falls. Plan
 * draws each breath's length from the rate at its onset, along with its depth and belt gains.
 * Phases and At then read that list, which must be in order of onset, as Plan leaves it.
 */
#include "tools/src/synth-night/CBreathPlanner.h"

#include <algorithm>
#include <cmath>

namespace QEL::Tools::SynthNight {

namespace {

constexpr double kPeriodSpread = 0.12;
constexpr double kDepthDrift = 0.08;
constexpr double kDepthSpread = 0.12;
constexpr double kBeltSpread = 0.06;
// Real nights: depth and belts vary more; a sigh every few minutes.
constexpr double kRealDepthDrift = 0.16;
constexpr double kRealDepthSpread = 0.25;
constexpr double kRealBeltSpread = 0.15;
// Chance per breath: at 15 breaths a minute, one sigh in about 4 minutes.
constexpr double kSighChance = 1.0 / 60.0;

} // namespace

// rateHz needs at least one entry and rates above zero, since the period is their inverse.
std::vector<SynthBreath> CBreathPlanner::Plan(const std::vector<double>& rateHz, CSynthRandom& random,
                                              bool real) {
    const double depthDrift = real ? kRealDepthDrift : kDepthDrift;
    const double depthSpread = real ? kRealDepthSpread : kDepthSpread;
    const double beltSpread = real ? kRealBeltSpread : kBeltSpread;
    std::vector<SynthBreath> breaths;
    const double seconds = static_cast<double>(rateHz.size());
    double drift = 0.0;
    // Runs 15 s past the end, where the rate of the last second holds, so that the end of the
    // recording is covered too.
    for (double t = random.Range(0.0, 2.0); t < seconds + 15.0;) {
        const std::size_t s =
            std::min(rateHz.size() - 1, static_cast<std::size_t>(std::max(0.0, std::min(t, seconds - 1))));
        SynthBreath b;
        b.onsetS = t;
        b.periodS = (1.0 / rateHz[s]) * (1.0 + random.Range(-kPeriodSpread, kPeriodSpread));
        // A smoothed random walk with a memory of about ten breaths; it stays within -1 and 1.
        drift = 0.9 * drift + 0.1 * random.Range(-1.0, 1.0);
        b.amplitude = 1.0 + depthDrift * drift / 0.3 + random.Range(-depthSpread, depthSpread);
        b.chestGain = 1.0 + random.Range(-beltSpread, beltSpread);
        b.abdomenGain = 1.0 + random.Range(-beltSpread, beltSpread);
        // Testing `real` first means that other nights draw no number here.
        if (real && random.Chance(kSighChance)) {
            b.amplitude *= 1.5;
        }
        breaths.push_back(b);
        t += b.periodS;
    }
    return breaths;
}

void CBreathPlanner::Phases(const std::vector<SynthBreath>& breaths, int seconds, std::vector<double>& phase,
                            std::vector<double>& rateHz) {
    phase.assign(static_cast<std::size_t>(seconds), 0.0);
    rateHz.assign(static_cast<std::size_t>(seconds), 0.25);
    std::size_t k = 0;
    for (int s = 0; s < seconds && !breaths.empty(); ++s) {
        while (k + 1 < breaths.size() && breaths[k + 1].onsetS <= s) {
            ++k;
        }
        const SynthBreath& b = breaths[k];
        // Whole part the breath's index, fraction the share of it elapsed: breath 3 from 12.5 s
        // with a 4 s period gives 3.375 at second 14. Before the first onset the phase is
        // negative.
        phase[static_cast<std::size_t>(s)] = static_cast<double>(k) + (s - b.onsetS) / b.periodS;
        rateHz[static_cast<std::size_t>(s)] = 1.0 / b.periodS;
    }
}

std::size_t CBreathPlanner::At(const std::vector<SynthBreath>& breaths, double t) {
    // A time exactly on an onset belongs to the breath that starts there. Times before the first
    // onset, and an empty list, give 0.
    const auto it = std::upper_bound(breaths.begin(), breaths.end(), t,
                                     [](double time, const SynthBreath& b) { return time < b.onsetS; });
    return it == breaths.begin() ? 0 : static_cast<std::size_t>(it - breaths.begin() - 1);
}

} // namespace QEL::Tools::SynthNight
