#pragma once
// detect-eval baddata: BadDataDetect fed as the bad-data pass feeds it (every
// electrode channel and SpO2 with a rule row, raw one-hour blocks, offsets
// per block) against the planted artefacts. The limits of each channel kind
// are printed first; --limits CODE:UPPER:LOWER replaces them for a channel.
//
// Detections are matched one to one with the planted stretches of the same
// channel; rows hum, pop, flat, clip, dropout count the planted stretches of
// each kind, and a detection belongs to the kind it matched, otherwise to the
// kind its reason suggests (flat: flat; on the rails: clip, or dropout on
// SpO2; over the limit: pop).

#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <string>

namespace QEL::Tools::DetectEval {

class CBadDataFamily {
public:
    // The limits detect-eval uses for a channel unless told otherwise.
    static std::pair<int, int> DefaultLimits(std::uint32_t code);

    static int Run(EvalContext& context, FamilyReport& report, std::string& error);
};

} // namespace QEL::Tools::DetectEval
