#pragma once
// One coefficient set run over a block for the three filter functions: the
// windows are converted to doubles around a reference chunk by chunk, the
// sums formed by AnalysisCore's FIR kernel (the newest sample of a window
// meets the first coefficient) and written back as raw or stored samples.
// Allocates nothing for up to 256 + 1 taps. Kernels of CFftFir's length and
// more, over at least as many outputs as taps, are summed by fast convolution
// instead.

#include "detection/analysiscore/CFirKernel.h"
#include "signalprep/internal/CFftFir.h"

namespace QEL::SignalPrep {

class CBlockFilter {
public:
    static constexpr int kChunk = 256;

    // The coefficients must outlive the filter.
    CBlockFilter(const double* coeffs, int order,
                 AnalysisCore::FirFolding folding = AnalysisCore::FirFolding::WhereSymmetric);

    // Output m from the window oldest[m] .. oldest[m + order - 1]: the sum
    // truncated toward zero, 0 when negative, held at INT_MAX.
    void Raw(const int* oldest, int outputs, int* out) const;

    // Output m from the same window of deviations from `reference`: reference
    // plus the sum, saturated to 0 .. 65535 and truncated toward zero.
    void Stored(const unsigned short* oldest, double reference, int outputs, unsigned short* out) const;

private:
    template <typename Sample, typename Emit>
    void Chunks(const Sample* oldest, double reference, int outputs, Emit emit) const;

    AnalysisCore::CFirKernel m_kernel;
    const double* m_coeffs;
    int m_order;
};

} // namespace QEL::SignalPrep
