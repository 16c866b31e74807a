#include "eogdetect/internal/CEogSignalStore.h"

#include <algorithm>

namespace QEL::EogDetect {

namespace {

// Linear-phase filters share each coefficient between two taps; checked per
// block because the caller owns the coefficients.
bool IsSymmetric(const double* coefficients, int taps) {
    for (int t = 0; t < taps / 2; ++t) {
        if (coefficients[t] != coefficients[taps - 1 - t]) {
            return false;
        }
    }
    return true;
}

// out[i] = sum over t of coefficients[t] * x[i + t] for i < length, with the
// two samples under one coefficient added first: half the multiplies. Built
// twice, the wider vectors picked at load time where the processor has them.
__attribute__((target_clones("avx2", "default"))) void AccumulateFolded(const double* __restrict coefficients,
                                                                        int taps, const double* __restrict x,
                                                                        int length, double* __restrict out) {
    const int pairs = taps / 2;
    if (taps % 2 != 0) {
        const double c = coefficients[pairs];
        for (int i = 0; i < length; ++i) {
            out[i] = c * x[i + pairs];
        }
    } else {
        std::fill(out, out + length, 0.0);
    }
    // Four pairs per pass keep the sums in registers longer; each output
    // still adds its pairs in order.
    int t = 0;
    for (; t + 4 <= pairs; t += 4) {
        const double c0 = coefficients[t];
        const double c1 = coefficients[t + 1];
        const double c2 = coefficients[t + 2];
        const double c3 = coefficients[t + 3];
        const double* __restrict early = x + t;
        const double* __restrict late = x + (taps - 1 - t);
        for (int i = 0; i < length; ++i) {
            double s = out[i];
            s += c0 * (early[i] + late[i]);
            s += c1 * (early[i + 1] + late[i - 1]);
            s += c2 * (early[i + 2] + late[i - 2]);
            s += c3 * (early[i + 3] + late[i - 3]);
            out[i] = s;
        }
    }
    for (; t < pairs; ++t) {
        const double c = coefficients[t];
        const double* __restrict early = x + t;
        const double* __restrict late = x + (taps - 1 - t);
        for (int i = 0; i < length; ++i) {
            out[i] += c * (early[i] + late[i]);
        }
    }
}

} // namespace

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
    const double* x = m_centred.data() + lo;
    const bool folded = IsSymmetric(m_coefficients, m_taps);
    // Chunk by chunk, tap by tap across the chunk: each output still sums its
    // taps in order, but the inner loop runs over independent outputs.
    constexpr int kChunk = 512;
    for (int c0 = first; c0 < last; c0 += kChunk) {
        const int c1 = std::min(last, c0 + kChunk);
        if (folded) {
            AccumulateFolded(m_coefficients, m_taps, x + c0, c1 - c0, out + c0);
            continue;
        }
        std::fill(out + c0, out + c1, 0.0);
        for (int t = 0; t < m_taps; ++t) {
            const double c = m_coefficients[t];
            const double* xt = x + t;
            for (int i = c0; i < c1; ++i) {
                out[i] += c * xt[i];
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
