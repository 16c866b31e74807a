/*
 * Settles the summation form from the taps and the caller's choice of order and folding, then
 * hands the sums to CFirVariants. Both run methods pass the same form and differ only in the
 * variant they ask for.
 */
#include "detection/analysiscore/CFirKernel.h"

#include "detection/analysiscore/internal/CFirVariants.h"

namespace QEL::AnalysisCore {

namespace {

// Compares exactly, without a tolerance; the centre tap of an odd count has no partner to match.
bool IsSymmetric(const double* taps, int count) {
    for (int t = 0; t < count / 2; ++t) {
        if (taps[t] != taps[count - 1 - t]) {
            return false;
        }
    }
    return true;
}

} // namespace

CFirKernel::CFirKernel(const double* taps, int count, FirTapOrder order, FirFolding folding)
    : m_taps(taps), m_count(taps == nullptr || count < 1 ? 0 : count), m_order(order),
      m_folded(folding == FirFolding::WhereSymmetric && m_count > 0 && IsSymmetric(taps, m_count)) {}

void CFirKernel::Run(const double* x, int outputs, double* out) const {
    // Chosen once, on the first call, and shared by all kernels.
    static const CFirVariants::Variant best = CFirVariants::Best();
    if (m_count > 0 && outputs > 0) {
        CFirVariants::Run(best, Form(), m_taps, m_count, x, outputs, out);
    }
}

void CFirKernel::RunPlain(const double* x, int outputs, double* out) const {
    if (m_count > 0 && outputs > 0) {
        CFirVariants::Run(CFirVariants::Variant::Plain, Form(), m_taps, m_count, x, outputs, out);
    }
}

FirForm CFirKernel::Form() const {
    // Tap order no longer matters here, since symmetric taps read the same from both ends.
    if (m_folded) {
        return FirForm::Folded;
    }
    return m_order == FirTapOrder::OldestFirst ? FirForm::OldestFirst : FirForm::NewestFirst;
}

} // namespace QEL::AnalysisCore
