#pragma once
// The detail column of the truth, filled in once the night is planned:
// - desaturations: "initial|lowest|last" in whole percent as the SpO2 channel
//   stores them: the baseline at the start of the fall, the nadir and the
//   value where the recovery is back within 1 % of the baseline (the event
//   ends there);
// - respiratory events: "flow drop %|desaturation %", the drop measured by
//   the AASM baseline rule (CRespDepth), the desaturation of the event's own
//   dip (0 when it has none);
// - bad data: the artefact kind (hum, pop, flat, clip, dropout).

#include "tools/src/synth-night/CRespDepth.h"
#include "tools/src/synth-night/SynthPlan.h"

namespace QEL::Tools::SynthNight {

class CEventDetails {
public:
    static void Describe(SynthPlan& plan, const CRespDepth& depth);
    // The SpO2 value the channel stores for second `s`.
    static int StoredSpo2(const SynthPlan& plan, int s);
};

} // namespace QEL::Tools::SynthNight
