/*
 * Between calls the work buffer holds just the last Count() - 1 inputs; Process appends a block,
 * filters the joined run and trims it back to that length.
 */
#include "detection/analysiscore/CStreamFir.h"

#include "detection/analysiscore/CFirKernel.h"

#include <algorithm>

namespace QEL::AnalysisCore {

CStreamFir::CStreamFir(const double* taps, int count) {
    if (taps != nullptr && count > 0) {
        m_taps.assign(taps, taps + count);
    }
    Reset();
}

void CStreamFir::Reset() {
    m_work.assign(m_taps.empty() ? 0 : m_taps.size() - 1, 0.0);
}

void CStreamFir::StartAt(double value) {
    m_work.assign(m_taps.empty() ? 0 : m_taps.size() - 1, value);
}

void CStreamFir::Process(const double* in, int n, double* out) {
    if (n <= 0) {
        return;
    }
    if (m_taps.empty()) {
        std::copy(in, in + n, out);
        return;
    }
    const std::size_t history = m_taps.size() - 1;
    m_work.resize(history);
    // Copying the block before any output is written is what lets `out` be `in`.
    m_work.insert(m_work.end(), in, in + n);
    // Window of output m ends at input m: the newest sample meets taps[0].
    const CFirKernel kernel(m_taps.data(), Count(), FirTapOrder::NewestFirst);
    kernel.Run(m_work.data(), n, out);
    // Also right for blocks shorter than the history: with 5 taps and 2 inputs, 6 values shrink to
    // the newest 4.
    m_work.erase(m_work.begin(), m_work.end() - static_cast<std::ptrdiff_t>(history));
}

} // namespace QEL::AnalysisCore
