/*
 * Takes whole frames off a queue, damages some by their running number and joins them into one
 * byte stream, which is returned whole or cut at random. The frame number and the random generator
 * live on between calls, so the result can depend on how frames are grouped into calls.
 */
#include "tools/src/vy7-recorder/CFaultInjector.h"

#include <algorithm>
#include <cstddef>

namespace QEL::Tools::Vy7Sim {

CFaultInjector::CFaultInjector(FaultConfig config) : m_config(config), m_random(m_config.seed) {}

std::vector<std::vector<std::uint8_t>>
CFaultInjector::Process(std::deque<std::vector<std::uint8_t>>& frames) {
    std::vector<std::uint8_t> stream;
    while (!frames.empty()) {
        std::vector<std::uint8_t> frame = std::move(frames.front());
        frames.pop_front();
        const std::int64_t index = m_frameIndex++;
        // The number is already used up here, so a dropped frame still counts.
        if (index == m_config.dropAtFrame)
            continue;
        // With 3, garbage goes before frames 3, 6 and 9, not before frame 0.
        if (m_config.garbageEveryFrames > 0 && index % m_config.garbageEveryFrames == 0 && index > 0) {
            const int count = static_cast<int>(m_random() % 16) + 1;
            for (int i = 0; i < count; ++i) {
                std::uint8_t byte = static_cast<std::uint8_t>(m_random());
                stream.push_back(byte == 0xA5 ? 0x00 : byte); // garbage never forges a start flag
            }
        }
        // The first six bytes are never hit.
        if (index == m_config.flipAtFrame && frame.size() > 6)
            frame[6 + m_random() % (frame.size() - 6)] ^= 0x10;
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    std::vector<std::vector<std::uint8_t>> chunks;
    if (stream.empty())
        return chunks;
    if (!m_config.randomSplits) {
        chunks.push_back(std::move(stream));
        return chunks;
    }
    std::size_t at = 0;
    while (at < stream.size()) {
        // Pieces hold 1 to 700 bytes; at least 1, so the loop ends.
        const std::size_t size = std::min<std::size_t>(stream.size() - at, 1 + m_random() % 700);
        chunks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return chunks;
}

} // namespace QEL::Tools::Vy7Sim
