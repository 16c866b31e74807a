/*
 * Fills the detail text of desaturations, artefacts and respiratory events from the finished SpO2
 * curve and the flow depth. Describe goes over the events twice, because respiratory events read
 * back the text that the first pass wrote for their linked desaturation. The first pass also moves
 * each desaturation's end to its recovery, so it changes durations as well as text.
 */
#include "tools/src/synth-night/CEventDetails.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace QEL::Tools::SynthNight {

namespace {

// In whole percent, compared between rounded SpO2 values.
constexpr int kRecoveredWithin = 1;

// A null result means the kind is no artefact; Describe uses that as its test.
const char* ArtefactName(SynthKind kind) {
    switch (kind) {
        case SynthKind::BadHum:
            return "hum";
        case SynthKind::BadPop:
            return "pop";
        case SynthKind::BadFlat:
            return "flat";
        case SynthKind::BadClip:
            return "clip";
        case SynthKind::BadDropout:
            return "dropout";
        default:
            return nullptr;
    }
}

} // namespace

// Seconds outside the night read its first or last value, so the plan must hold at least one
// second.
int CEventDetails::StoredSpo2(const SynthPlan& plan, int s) {
    s = std::clamp(s, 0, plan.seconds - 1);
    return static_cast<int>(std::lround(plan.spo2[static_cast<std::size_t>(s)]));
}

void CEventDetails::Describe(SynthPlan& plan, const CRespDepth& depth) {
    // Desaturations first: respiratory events quote the depth of theirs.
    for (SynthEvent& e : plan.events) {
        if (e.kind != SynthKind::Desaturation) {
            continue;
        }
        const int start = static_cast<int>(e.startS);
        const int plannedEnd = std::min(plan.seconds - 1, static_cast<int>(e.EndS()));
        const int initial = StoredSpo2(plan, start);
        int nadir = start;
        for (int s = start; s <= plannedEnd; ++s) {
            // The strict comparison keeps the first second of the lowest value, so the search for
            // the recovery starts as early as possible.
            nadir = StoredSpo2(plan, s) < StoredSpo2(plan, nadir) ? s : nadir;
        }
        int end = plannedEnd;
        for (int s = nadir + 1; s <= plannedEnd; ++s) {
            // From a baseline of 96 the event ends at the first second after the nadir that reads
            // 95 or more. If none does, the planned end stays.
            if (StoredSpo2(plan, s) >= initial - kRecoveredWithin) {
                end = s;
                break;
            }
        }
        // The end is a whole second but the start may not be: from 100.4 to 130 lasts 29.6 s.
        e.durationS = end - e.startS;
        std::ostringstream detail;
        detail << initial << '|' << StoredSpo2(plan, nadir) << '|' << StoredSpo2(plan, end);
        e.detail = detail.str();
    }
    for (SynthEvent& e : plan.events) {
        if (const char* name = ArtefactName(e.kind)) {
            e.detail = name;
        } else if (e.kind == SynthKind::Respiration) {
            int desaturation = 0;
            for (const SynthEvent& d : plan.events) {
                // The start time serves as the key and is compared exactly, so linkedStartS must
                // be the very value of the desaturation's startS; a negative one means no link.
                if (d.kind == SynthKind::Desaturation && e.linkedStartS >= 0.0 &&
                    d.startS == e.linkedStartS) {
                    // For "96|90|95" the text after the first bar is "90|95"; stoi stops at the
                    // next bar and gives 90, so the desaturation is 96 - 90 = 6.
                    desaturation = StoredSpo2(plan, static_cast<int>(d.startS)) -
                                   std::stoi(d.detail.substr(d.detail.find('|') + 1));
                    break;
                }
            }
            std::ostringstream detail;
            detail << std::lround(100.0 * depth.Measure(e)) << '|' << desaturation;
            e.detail = detail.str();
        }
    }
}

} // namespace QEL::Tools::SynthNight
