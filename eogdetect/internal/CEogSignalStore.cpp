#include "eogdetect/internal/CEogSignalStore.h"

#include <algorithm>
#include <new>

namespace QEL::EogDetect {

namespace {
// Room is added an hour of 250 Hz samples at a time.
constexpr size_t kGrowthSamples = 900'000;
} // namespace

void CEogSignalStore::SetFilter(const double* coefficients, int count) {
    m_coefficients = coefficients;
    m_taps = coefficients == nullptr || count < 1 ? 0 : count;
}

bool CEogSignalStore::Feed(const unsigned short* eog1, const unsigned short* eog2, int count) {
    if (count < 0 || count > kBlockCapacity || (count > 0 && (eog1 == nullptr || eog2 == nullptr))) {
        return false;
    }
    const size_t s0 = m_f1.size();
    if (static_cast<int64_t>(s0) + count > m_nightCapacity) {
        return false;
    }
    try {
        if (s0 + count > m_f1.capacity()) {
            const size_t room =
                std::min<size_t>(s0 + std::max<size_t>(count, kGrowthSamples), m_nightCapacity);
            m_f1.reserve(room);
            m_f2.reserve(room);
            m_b.reserve(room);
        }
        m_f1.resize(s0 + count);
        m_f2.resize(s0 + count);
        m_b.resize(s0 + count);
    } catch (const std::bad_alloc&) {
        m_f1.resize(s0);
        m_f2.resize(s0);
        m_b.resize(s0);
        return false;
    }
    FilterBlock(eog1, count, m_f1.data() + s0);
    FilterBlock(eog2, count, m_f2.data() + s0);
    BaselineOfBlock(m_f1.data() + s0, count, m_b.data() + s0);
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
    // Tap by tap over the whole block: each output still sums its taps in
    // order, but the inner loop runs over independent outputs and vectorises.
    std::fill(out + first, out + last, 0.0);
    for (int t = 0; t < m_taps; ++t) {
        const double c = m_coefficients[t];
        const double* x = m_centred.data() + lo + t;
        for (int i = first; i < last; ++i) {
            out[i] += c * x[i];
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
