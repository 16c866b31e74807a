#pragma once
// Stored samples of a channel the recorder path stored after its DC removal,
// brought back to what the recorder sent for readers of slow waves. The
// removal's two integer means act as a high-pass of about 0.5 Hz (EEG) to
// 0.6 Hz (EOG): a K-complex comes out reshaped and a slow eye movement at a
// third of its size. DataPrep_RestoreDCNew undoes it (up to one constant and
// a raw step's rounding now and then); what is left is the recorder's own
// level, its offset and drift, taken off by a first-order high-pass far
// below any wave (a time constant of kLevelSeconds: 0.008 Hz, gain 0.997
// and 4.5 degrees at 0.1 Hz), which keeps the values inside the stored
// range. They come back in the channel's stored steps, 32768 for zero.
//
// Reads are numbered by the stream index of their first sample at the
// channel's rate (device time x rate): a read that goes back over samples
// restored before (a filter's read-ahead) gets those again as they were, as
// far as the last kKeepSeconds reach; one that starts further back or after
// a gap starts the restoring afresh. Header only, over the C functions.

#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace QEL::SignalPrep {

class CDcRestorer {
public:
    static constexpr double kLevelSeconds = 20.0;
    static constexpr int kKeepSeconds = 60;

    // `zoom`: the divisor the 16-bit conversion applied (the channel head's).
    CDcRestorer(int channelCode, int sampleRate, double zoom = 1.0)
        : m_code(channelCode), m_keep(static_cast<std::size_t>(std::max(1, sampleRate)) * kKeepSeconds),
          m_zoom(zoom >= 1.0 ? zoom : 1.0),
          m_pole(std::exp(-1.0 / (kLevelSeconds * std::max(1, sampleRate)))) {}

    // `n` stored samples from stream index `first` on, restored into `out`.
    void Restore(std::int64_t first, const std::uint16_t* in, int n, std::vector<std::uint16_t>& out) {
        out.clear();
        if (in == nullptr || n <= 0)
            return;
        out.reserve(static_cast<std::size_t>(n));
        const std::int64_t kept = static_cast<std::int64_t>(m_tail.size());
        if (!m_begun || first > m_next || m_next - first > kept)
            Restart(first);
        if (!m_state) { // memory exhausted: the samples as stored
            out.assign(in, in + n);
            return;
        }
        // What was restored before comes again from the tail.
        const std::int64_t again = std::min<std::int64_t>(m_next - first, n);
        const auto from = m_tail.end() - (m_next - first);
        out.assign(from, from + again);
        if (again == n)
            return;
        m_raw.resize(static_cast<std::size_t>(n - again));
        for (std::size_t i = 0; i < m_raw.size(); ++i)
            m_raw[i] =
                static_cast<int>(std::lround((in[again + static_cast<std::int64_t>(i)] - 32768) * m_zoom));
        m_sent.resize(m_raw.size());
        DataPrep_RestoreDCNew(m_code, m_raw.data(), m_sent.data(), static_cast<int>(m_raw.size()),
                              m_state.get());
        for (const int x : m_sent) {
            if (!m_started) {
                m_last = x;
                m_started = true;
            }
            // First-order high-pass, unit gain at the top of the band.
            m_level = m_pole * m_level + 0.5 * (1.0 + m_pole) * (static_cast<double>(x) - m_last);
            m_last = x;
            const double stored = std::nearbyint(32768.0 + m_level / m_zoom);
            out.push_back(static_cast<std::uint16_t>(std::clamp(stored, 0.0, 65535.0)));
        }
        // Only the last kKeepSeconds can be asked again.
        const auto fresh =
            static_cast<std::ptrdiff_t>(std::min(out.size() - static_cast<std::size_t>(again), m_keep));
        m_tail.insert(m_tail.end(), out.end() - fresh, out.end());
        if (m_tail.size() > m_keep)
            m_tail.erase(m_tail.begin(), m_tail.end() - static_cast<std::ptrdiff_t>(m_keep));
        m_next = first + n;
    }

private:
    void Restart(std::int64_t first) {
        m_state = CDealParaHandle();
        m_begun = true;
        m_tail.clear();
        m_next = first;
        m_started = false;
        m_level = 0.0;
    }

    int m_code;
    std::size_t m_keep;
    double m_zoom;
    double m_pole;
    CDealParaHandle m_state;
    bool m_begun = false;
    std::int64_t m_next = 0;
    std::deque<std::uint16_t> m_tail;
    bool m_started = false;
    double m_last = 0.0;
    double m_level = 0.0;
    std::vector<int> m_raw;
    std::vector<int> m_sent;
};

// Stored steps (32768 for zero) scaled by `factor` about the stored zero, in
// place: a channel's steps brought to the detectors' one step per microvolt.
inline void ScaleStoredSteps(double factor, std::vector<std::uint16_t>& block) {
    if (factor == 1.0)
        return;
    for (std::uint16_t& s : block)
        s = static_cast<std::uint16_t>(
            std::clamp(std::nearbyint(32768.0 + (s - 32768.0) * factor), 0.0, 65535.0));
}

} // namespace QEL::SignalPrep
