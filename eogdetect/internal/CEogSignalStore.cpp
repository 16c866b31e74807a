#include "eogdetect/internal/CEogSignalStore.h"

#include <algorithm>

namespace QEL::EogDetect {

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
    const int hi = (m_taps + 1) / 2;
    // Samples whose window leaves the block stay unfiltered.
    const int first = std::min(-lo, count);
    const int last = std::max(first, count - hi + 1); // exclusive
    std::copy(m_centred.begin(), m_centred.begin() + first, out);
    std::copy(m_centred.begin() + last, m_centred.begin() + count, out + last);
    // Chunk by chunk, tap by tap across the chunk: each output still sums its
    // taps in order, but the inner loop runs over independent outputs.
    constexpr int kChunk = 512;
    for (int c0 = first; c0 < last; c0 += kChunk) {
        const int c1 = std::min(last, c0 + kChunk);
        std::fill(out + c0, out + c1, 0.0);
        for (int t = 0; t < m_taps; ++t) {
            const double c = m_coefficients[t];
            const double* x = m_centred.data() + lo + t;
            for (int i = c0; i < c1; ++i) {
                out[i] += c * x[i];
            }
        }
    }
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
