#pragma once
// The fed night of one detector: both EOG channels through the caller's FIR
// (F1, F2) and the running baseline of the first (B), one value per sample.
// Memory is committed as the night grows, up to its capacity.

#include "eogdetect/internal/CNightArray.h"

#include <array>
#include <cstdint>

namespace QEL::EogDetect {

class CEogSignalStore {
public:
    static constexpr int kBlockCapacity = 7500;
    static constexpr int64_t kNightCapacity = 15'000'000;

    explicit CEogSignalStore(int64_t nightCapacity = kNightCapacity);

    // False when the night's address space could not be reserved.
    bool IsValid() const { return m_f1.IsValid() && m_f2.IsValid() && m_b.IsValid(); }

    // Coefficients stay owned by the caller; null or no taps passes the
    // samples through unfiltered.
    void SetFilter(const double* coefficients, int count);

    // Appends one block of both channels. False, with nothing kept, when the
    // block or the night would exceed its capacity or memory runs out.
    bool Feed(const unsigned short* eog1, const unsigned short* eog2, int count);

    int Total() const { return static_cast<int>(m_total); }
    int Blocks() const { return m_blocks; }
    const double* F1() const { return m_f1.Data(); }
    const double* F2() const { return m_f2.Data(); }
    const double* B() const { return m_b.Data(); }

private:
    void FilterBlock(const unsigned short* in, int count, double* out);
    void BaselineOfBlock(const double* y1, int count, double* out) const;

    int64_t m_nightCapacity;
    const double* m_coefficients = nullptr;
    int m_taps = 0;
    int m_blocks = 0;
    std::array<double, kBlockCapacity> m_centred{};
    int64_t m_total = 0;
    CNightArray m_f1;
    CNightArray m_f2;
    CNightArray m_b;
};

} // namespace QEL::EogDetect
