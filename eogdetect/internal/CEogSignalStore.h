#pragma once
// The fed night of one detector: both EOG channels through the caller's FIR
// (F1, F2) and the running baseline of the first (B), one value per sample.
// Grows with the night up to its capacity.

#include <array>
#include <cstdint>
#include <vector>

namespace QEL::EogDetect {

class CEogSignalStore {
public:
    static constexpr int kBlockCapacity = 7500;
    static constexpr int64_t kNightCapacity = 15'000'000;

    explicit CEogSignalStore(int64_t nightCapacity = kNightCapacity) : m_nightCapacity(nightCapacity) {}

    // Coefficients stay owned by the caller; null or no taps passes the
    // samples through unfiltered.
    void SetFilter(const double* coefficients, int count);

    // Appends one block of both channels. False, with nothing kept, when the
    // block or the night would exceed its capacity or memory runs out.
    bool Feed(const unsigned short* eog1, const unsigned short* eog2, int count);

    int Total() const { return static_cast<int>(m_f1.size()); }
    int Blocks() const { return m_blocks; }
    const double* F1() const { return m_f1.data(); }
    const double* F2() const { return m_f2.data(); }
    const double* B() const { return m_b.data(); }

private:
    void FilterBlock(const unsigned short* in, int count, double* out);
    void BaselineOfBlock(const double* y1, int count, double* out) const;

    int64_t m_nightCapacity;
    const double* m_coefficients = nullptr;
    int m_taps = 0;
    int m_blocks = 0;
    std::array<double, kBlockCapacity> m_centred{};
    std::vector<double> m_f1;
    std::vector<double> m_f2;
    std::vector<double> m_b;
};

} // namespace QEL::EogDetect
