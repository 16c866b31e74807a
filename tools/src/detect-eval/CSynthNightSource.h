#pragma once
// A synthetic night rendered straight into memory through the generator's
// core, for the detector benchmarks: the same night synth-night would write,
// without the recording folder.

#include "tools/src/detect-eval/CMemorySource.h"
#include "tools/src/synth-night/SynthOptions.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::Tools::DetectEval {

class CSynthNightSource {
public:
    // The channels `codes` of the night (all when empty); null when the
    // options are refused.
    static std::unique_ptr<CMemorySource> Render(const SynthNight::SynthOptions& options,
                                                 const std::vector<std::uint32_t>& codes);
};

} // namespace QEL::Tools::DetectEval
