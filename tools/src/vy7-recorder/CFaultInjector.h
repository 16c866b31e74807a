#pragma once
// Damages the simulator's outgoing stream on request: random split points,
// garbage between frames, one flipped byte, one dropped frame. A silent stall
// and a disconnect are timed by what drives the link (StallDue and
// DisconnectDue, CRecorderSession). Deterministic for a given seed.

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace QEL::Tools::Vy7Sim {

struct FaultConfig {
    bool randomSplits = false;     // cut the byte stream at random points
    int garbageEveryFrames = 0;    // 1 to 16 random bytes before every n-th frame (0: never)
    std::int64_t flipAtFrame = -1; // flip one content/CRC byte of this data frame
    std::int64_t dropAtFrame = -1; // leave this data frame out
    std::int64_t stallAtMs = -1;   // stream time at which the recorder goes silent
    std::int64_t stallForMs = 0;
    std::int64_t disconnectAtMs = -1; // stream time at which the link is closed
    std::uint32_t seed = 1;
};

class CFaultInjector {
public:
    explicit CFaultInjector(FaultConfig config = {});

    // Turns whole frames into the chunks to write, each chunk one write.
    std::vector<std::vector<std::uint8_t>> Process(std::deque<std::vector<std::uint8_t>>& frames);

    bool StallDue(std::int64_t streamMs) const {
        return m_config.stallAtMs >= 0 && streamMs >= m_config.stallAtMs &&
               streamMs < m_config.stallAtMs + m_config.stallForMs;
    }
    // True once, at the first call at or after the disconnect time.
    bool DisconnectDue(std::int64_t streamMs) {
        if (m_disconnected || m_config.disconnectAtMs < 0 || streamMs < m_config.disconnectAtMs)
            return false;
        m_disconnected = true;
        return true;
    }
    std::int64_t GetFrameCount() const { return m_frameIndex; }

private:
    FaultConfig m_config;
    std::mt19937 m_random;
    std::int64_t m_frameIndex = 0;
    bool m_disconnected = false;
};

} // namespace QEL::Tools::Vy7Sim
