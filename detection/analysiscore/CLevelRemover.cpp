#include "detection/analysiscore/CLevelRemover.h"

#include <algorithm>

namespace QEL::AnalysisCore {

CLevelRemover::CLevelRemover(int boxSamples) : m_box(std::max(1, boxSamples) | 1) {}

void CLevelRemover::Process(const unsigned short* samples, int n, std::vector<double>& out) {
    for (int i = 0; i < n; ++i)
        Push(static_cast<std::int64_t>(samples[i]) - 32768, out);
}

void CLevelRemover::Flush(std::vector<double>& out) const {
    if (m_count == 0)
        return;
    CLevelRemover rest = *this;
    const std::int64_t last = m_samples[static_cast<std::size_t>((m_count - 1) % (m_box + 1))];
    for (int i = 0; i < Delay(); ++i)
        rest.Push(last, out);
}

void CLevelRemover::Push(std::int64_t x, std::vector<double>& out) {
    const std::int64_t box = m_box;
    const std::int64_t ring = box + 1;
    const std::int64_t k = m_count++;
    if (k == 0) {
        // The first sample stands for everything before it.
        m_samples.assign(static_cast<std::size_t>(ring), x);
        m_sums.assign(static_cast<std::size_t>(ring), box * x);
        m_level = box * box * x;
    } else {
        // Sample k enters the first boxcar and k - box leaves it; that
        // boxcar's new sum enters the second and the one box before leaves.
        const auto slot = static_cast<std::size_t>(k % ring);
        const auto oldest = static_cast<std::size_t>((k + 1) % ring);
        const std::int64_t sum = m_sums[static_cast<std::size_t>((k - 1) % ring)] + x - m_samples[oldest];
        m_level += sum - m_sums[oldest];
        m_samples[slot] = x;
        m_sums[slot] = sum;
    }
    // The value of sample k - (box - 1), now that its window is complete.
    if (k - (box - 1) < 0)
        return;
    const std::int64_t centre = m_samples[static_cast<std::size_t>((k + 2) % ring)];
    // Whole numbers up to the one division: an offset leaves the value as it was, bit for bit.
    out.push_back(static_cast<double>(centre * box * box - m_level) / static_cast<double>(box * box));
    ++m_outputs;
}

} // namespace QEL::AnalysisCore
