/*
 * Packs replies into checksummed frames and recovers requests from a byte stream that may arrive
 * in pieces of any size. Build and Feed share one layout, eight bytes around the content, with the
 * checksum taken over everything before it. Feed keeps unfinished bytes in m_pending between
 * calls, so one codec object should serve one stream.
 */
#include "tools/src/vy7-recorder/CSimFrameCodec.h"

#include "foundation/utility/CCRC.h"

#include <cstddef>

namespace QEL::Tools::Vy7Sim {

std::vector<std::uint8_t> CSimFrameCodec::Build(std::uint16_t command, const std::uint8_t* content,
                                                int length) {
    if (length < 0 || length > kMaxContentLength)
        return {};
    std::vector<std::uint8_t> frame;
    frame.reserve(static_cast<std::size_t>(length) + 8);
    frame.push_back(0xA5);
    frame.push_back(0x5A);
    // The command's two bytes sit on either side of the length: command 0x1234 with 3 content
    // bytes gives 12 03 00 34.
    frame.push_back(static_cast<std::uint8_t>(command >> 8));
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.push_back(static_cast<std::uint8_t>(command & 0xFF));
    if (length > 0)
        frame.insert(frame.end(), content, content + length);
    const unsigned short crc = QEL::Util::CCRC::GetCRC1021H(frame.data(), static_cast<int>(frame.size()), 0);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

std::vector<SimRequest> CSimFrameCodec::Feed(const std::uint8_t* data, int length) {
    std::vector<SimRequest> found;
    if (data != nullptr && length > 0)
        m_pending.insert(m_pending.end(), data, data + length);
    std::size_t start = 0;
    // Six bytes are needed before the length can be read.
    while (m_pending.size() - start >= 6) {
        const std::uint8_t* p = m_pending.data() + start;
        const int contentLength = p[3] | (p[4] << 8);
        // The length limit also keeps a chance A5 5A from making the search wait for up to 65535
        // bytes.
        if (p[0] != 0xA5 || p[1] != 0x5A || contentLength > kMaxContentLength) {
            ++start;
            continue;
        }
        const std::size_t total = static_cast<std::size_t>(contentLength) + 8;
        if (m_pending.size() - start < total)
            break;
        const unsigned short crc = QEL::Util::CCRC::GetCRC1021H(p, static_cast<int>(total) - 2, 0);
        if (crc != (p[total - 2] | (p[total - 1] << 8))) {
            ++m_rejected;
            // Only one byte is given up, because a real frame may begin inside the failed
            // candidate.
            ++start;
            continue;
        }
        SimRequest request;
        request.command = static_cast<std::uint16_t>((p[2] << 8) | p[5]);
        request.content.assign(p + 6, p + 6 + contentLength);
        found.push_back(std::move(request));
        start += total;
    }
    // Erased once after the loop, so p stays valid inside it.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(start));
    return found;
}

} // namespace QEL::Tools::Vy7Sim
