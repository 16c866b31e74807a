/*
 * Places probe dropouts in an already planned night by rejection sampling: each try draws a
 * whole-second length and start, and is dropped if it comes too close to planned events or earlier
 * dropouts. An accepted one is kept as a scored bad-data event and zeroes its seconds of the SpO2
 * curve. Each try uses two random numbers, so a change to the tries shifts what later users of the
 * same source draw.
 */
#include "tools/src/synth-night/CSpo2Dropouts.h"

#include <algorithm>
#include <cmath>

namespace QEL::Tools::SynthNight {

void CSpo2Dropouts::Plan(SynthPlan& plan, std::uint32_t spo2Channel, double hours, CSynthRandom& random) {
    if (spo2Channel == 0 || plan.spo2.empty()) {
        return;
    }
    const int count = std::max(1, static_cast<int>(std::lround(hours / 2.0)));
    std::vector<SynthEvent> added;
    for (int placed = 0, tries = 0; placed < count && tries < 10000; ++tries) {
        const double duration = std::floor(random.Range(10.0, 61.0));
        const double start = std::floor(random.Range(kClearOfDesaturationS, plan.seconds - duration - 10.0));
        if (start < 0.0) {
            break;
        }
        // A margin of -1 lets the two overlap. A desaturation from 1000 to 1030 s rules out a 20 s
        // dropout starting after 860 and before 1150 s.
        const auto clash = [&](const SynthEvent& e) {
            const double margin = e.kind == SynthKind::Desaturation  ? kClearOfDesaturationS
                                  : e.kind == SynthKind::Respiration ? kClearOfRespirationS
                                  : e.kind == SynthKind::BadDropout  ? kClearOfDesaturationS
                                                                     : -1.0;
            return margin >= 0.0 && start < e.EndS() + margin && e.startS - margin < start + duration;
        };
        if (std::any_of(plan.events.begin(), plan.events.end(), clash) ||
            std::any_of(added.begin(), added.end(), clash)) {
            // A crowded night can use up the tries and end with fewer dropouts than planned.
            continue;
        }
        SynthEvent e;
        e.kind = SynthKind::BadDropout;
        e.type = EventCodes::kBadData;
        e.subtype = 1;
        e.channel = spo2Channel;
        e.startS = start;
        e.durationS = duration;
        added.push_back(e);
        for (int s = static_cast<int>(start); s < static_cast<int>(start + duration); ++s) {
            plan.spo2[static_cast<std::size_t>(s)] = 0.0f;
        }
        ++placed;
    }
    plan.events.insert(plan.events.end(), added.begin(), added.end());
}

} // namespace QEL::Tools::SynthNight
