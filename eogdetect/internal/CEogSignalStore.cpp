#include "eogdetect/internal/CEogSignalStore.h"

#include "detection/analysiscore/CFirKernel.h"

#include <algorithm>

namespace QEL::EogDetect {

using AnalysisCore::CFirKernel;
using AnalysisCore::FirTapOrder;

CEogSignalStore::CEogSignalStore(int64_t nightCapacity)
    : m_nightCapacity(nightCapacity), m_f1(nightCapacity), m_f2(nightCapacity), m_b(nightCapacity) {}

void CEogSignalStore::SetFilter(const double* coefficients, int count) {
    m_coefficients = coefficients;
    m_taps = coefficients == nullptr || count < 1 ? 0 : count;
}

bool CEogSignalStore::Feed(const unsigned short* eog1, const unsigned short* eog2, int count) {
    if (count < 0 || count > kBlockCapacity || (count > 0 && (eog1 == nullptr || eog2 == nullptr))) {
        return false;
    }
    if (!IsValid() || m_total + count > m_nightCapacity) {
        return false;
    }
    const int64_t s0 = m_total;
    FilterBlock(eog1, count, m_f1.Data() + s0);
    FilterBlock(eog2, count, m_f2.Data() + s0);
    BaselineOfBlock(m_f1.Data() + s0, count, m_b.Data() + s0);
    m_total += count;
    ++m_blocks;
    return true;
}

void CEogSignalStore::FilterBlock(const unsigned short* in, int count, double* out) {
    for (int i = 0; i < count; ++i) {
        m_centred[i] = static_cast<int16_t>(in[i] - 32768);
    }
    if (m_taps == 0) {
        std::copy(m_centred.begin(), m_centred.begin() + count, out);
        return;
    }
    const int lo = -((m_taps - 1) / 2);
    // Samples whose window leaves the block stay unfiltered; the window of
    // sample i ends at i + taps / 2 (one further for even tap counts).
    const int first = std::min(-lo, count);
    const int last = std::max(first, count - m_taps / 2); // exclusive
    std::copy(m_centred.begin(), m_centred.begin() + first, out);
    std::copy(m_centred.begin() + last, m_centred.begin() + count, out + last);
    // The caller owns the coefficients and may change them between blocks.
    const CFirKernel kernel(m_coefficients, m_taps, FirTapOrder::OldestFirst);
    kernel.Run(m_centred.data() + first + lo, last - first, out + first);
}

void CEogSignalStore::BaselineOfBlock(const double* y1, int count, double* out) const {
    if (count == 0) {
        return;
    }
    // The mean of the block so far for its first 1024 values, then an
    // exponential average of weight 1/1024; it starts again with every block.
    out[0] = y1[0];
    for (int k = 1; k < count; ++k) {
        const double n = k < 1024 ? k + 1 : 1024;
        out[k] = out[k - 1] - out[k - 1] / n + y1[k] / n;
    }
}

} // namespace QEL::EogDetect
