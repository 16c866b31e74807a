#pragma once
// The FIR sums of the signal libraries (SignalPrep's block filters, the
// eye-movement pass, later detectors): one output per window of samples.
//
// Symmetric (linear-phase) taps are folded: the two samples under one
// coefficient are added first, which halves the multiplies. Each output adds
// its terms in one fixed order without fused multiply-adds:
//   folded:  the centre tap's product (odd counts) or 0, then
//            taps[t] * (early + late sample) for t = 0 .. count / 2 - 1;
//   general: 0, then every tap's product in tap order.
// Run spreads independent outputs over the widest vectors the processor has
// (AVX2, else the baseline SSE2), so its results are bit for bit those of
// RunPlain, the one-output-at-a-time reference, on every processor.
//
// The taps stay owned by the caller and must outlive the kernel; they are
// checked for symmetry once, on construction. A kernel holds no other state
// and may run on several threads at once.

#include "detection/analysiscore/analysiscore_export.h"

namespace QEL::AnalysisCore {

enum class FirForm;

// Which end of an output's window meets the first tap.
enum class FirTapOrder {
    OldestFirst, // out[m] = sum over t of taps[t] * x[m + t]
    NewestFirst, // out[m] = sum over t of taps[t] * x[m + count - 1 - t]
};

// Whether symmetric taps are folded; Never keeps the tap order for callers
// whose earlier results were summed that way.
enum class FirFolding { WhereSymmetric, Never };

class ANALYSISCORE_EXPORT CFirKernel {
public:
    // Null taps or a count below 1 give a kernel with no taps that writes nothing.
    CFirKernel(const double* taps, int count, FirTapOrder order,
               FirFolding folding = FirFolding::WhereSymmetric);

    int Count() const { return m_count; }
    // True when the folded sums are formed (symmetric taps, folding allowed).
    bool IsFolded() const { return m_folded; }

    // Writes out[0 .. outputs - 1]; x holds outputs + Count() - 1 samples and
    // the window of output m starts at x[m]. `out` must not overlap `x`.
    void Run(const double* x, int outputs, double* out) const;

    // The same sums in plain scalar code, one output after another.
    void RunPlain(const double* x, int outputs, double* out) const;

private:
    FirForm Form() const;

    const double* m_taps;
    int m_count;
    FirTapOrder m_order;
    bool m_folded;
};

} // namespace QEL::AnalysisCore
