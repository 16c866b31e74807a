#pragma once
// The recorder's side of the VY7 frame: builds frames for the PC and picks the
// PC's request frames out of the received bytes (a damaged candidate costs
// one byte and a new search for A5 5A).

#include <cstdint>
#include <vector>

namespace QEL::Tools::Vy7Sim {

struct SimRequest {
    std::uint16_t command = 0;
    std::vector<std::uint8_t> content;
};

class CSimFrameCodec {
public:
    static constexpr int kMaxContentLength = 512;

    // A5 5A, command high, length (LE), command low, content, CRC-16/XMODEM (LE).
    static std::vector<std::uint8_t> Build(std::uint16_t command, const std::uint8_t* content, int length);
    static std::vector<std::uint8_t> Build(std::uint16_t command, const std::vector<std::uint8_t>& content) {
        return Build(command, content.data(), static_cast<int>(content.size()));
    }

    // Adds received bytes and returns the complete requests found so far.
    std::vector<SimRequest> Feed(const std::uint8_t* data, int length);
    int GetRejectedCount() const { return m_rejected; }

private:
    std::vector<std::uint8_t> m_pending;
    int m_rejected = 0;
};

} // namespace QEL::Tools::Vy7Sim
