#pragma once
// The builds of the FIR sums behind CFirKernel: the scalar reference, the
// baseline vector code and the AVX2 code. CFirKernel picks the widest the
// processor has; the library's tests run each one against the reference.

#include "detection/analysiscore/analysiscore_export.h"

namespace QEL::AnalysisCore {

// Which sums are formed (see CFirKernel.h for the order of their terms).
enum class FirForm { Folded, OldestFirst, NewestFirst };

class ANALYSISCORE_EXPORT CFirVariants {
public:
    enum class Variant { Plain, Baseline, Avx2 };

    // Plain and Baseline run everywhere; Avx2 where the processor has it.
    static bool IsAvailable(Variant variant);
    // The widest available variant.
    static Variant Best();

    // out[m] for m < outputs from the window starting at x[m]; taps, count
    // (at least 1) and the form as CFirKernel passes them. `out` does not
    // overlap `x`. An unavailable variant runs as Plain.
    static void Run(Variant variant, FirForm form, const double* taps, int count, const double* x,
                    int outputs, double* out);
};

} // namespace QEL::AnalysisCore
