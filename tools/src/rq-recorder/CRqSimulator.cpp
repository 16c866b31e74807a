/*
 * Answers the PC's requests as either recorder model would, out of a memory image. OnReceive()
 * collects bytes until a whole frame with a correct check is there, records the request and passes
 * it to the handler of the model, which reads or changes the image and queues a reply. Replies
 * wait in m_out until TakeFrames() fetches them. Configured faults alter the content in the
 * handlers or the finished frame in Queue(), so the framing code itself stays the same for good
 * and faulty replies.
 */
#include "tools/src/rq-recorder/CRqSimulator.h"

#include <algorithm>
#include <cstdio>

namespace QEL::Tools::RqSim {

namespace {

constexpr std::uint8_t kStart = 0xA5;
constexpr std::uint8_t kEnd = 0x55;
constexpr std::size_t kSector = 512;

// Reads four bytes, high byte first; the caller makes sure that at + 3 is inside.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3];
}

} // namespace

std::string Hex(const Bytes& bytes) {
    std::string out;
    // Holds a space, two digits and the terminator.
    char cell[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof(cell), i == 0 ? "%02X" : " %02X", bytes[i]);
        out += cell;
    }
    return out;
}

CRqSimulator::CRqSimulator(RqConfig config) : m_config(std::move(config)) {}

// The command is split around the length: start, command high, length low, length high, command
// low, content, check, end. The check is the low byte of the sum of everything before it, start
// included. Command 0x0602 with content 01 gives A5 06 01 00 02 01 AF 55.
Bytes CRqSimulator::Rq600Frame(std::uint16_t command, const Bytes& content) {
    Bytes f;
    f.push_back(kStart);
    f.push_back(static_cast<std::uint8_t>(command >> 8));
    f.push_back(static_cast<std::uint8_t>(content.size() & 0xFF));
    f.push_back(static_cast<std::uint8_t>((content.size() >> 8) & 0xFF));
    f.push_back(static_cast<std::uint8_t>(command & 0xFF));
    f.insert(f.end(), content.begin(), content.end());
    unsigned sum = 0;
    for (std::uint8_t b : f)
        sum += b;
    f.push_back(static_cast<std::uint8_t>(sum));
    f.push_back(kEnd);
    return f;
}

// The length byte counts all bytes but the start, and the check makes the sum from the length
// onwards 0 modulo 256. Command 8 with content 01 gives A5 04 08 01 F3, as 4 + 8 + 1 + 0xF3 =
// 0x100.
Bytes CRqSimulator::Rq1000Frame(std::uint8_t command, const Bytes& content) {
    Bytes f;
    f.push_back(kStart);
    f.push_back(static_cast<std::uint8_t>(content.size() + 3));
    f.push_back(command);
    f.insert(f.end(), content.begin(), content.end());
    unsigned sum = 0;
    for (std::size_t i = 1; i < f.size(); ++i)
        sum += f[i];
    f.push_back(static_cast<std::uint8_t>(-sum));
    return f;
}

void CRqSimulator::OnReceive(const std::uint8_t* data, int length) {
    if (data == nullptr || length <= 0)
        return;
    // Bytes of an unfinished frame stay in m_input, so a request may arrive in pieces, and one
    // call may complete several.
    m_input.insert(m_input.end(), data, data + length);
    if (m_config.model == RqModel::RQ600)
        Extract600();
    else
        Extract1000();
}

// Appends to `out` and leaves the queue empty; what `out` already held is kept.
void CRqSimulator::TakeFrames(std::deque<Bytes>& out) {
    while (!m_out.empty()) {
        out.push_back(std::move(m_out.front()));
        m_out.pop_front();
    }
}

void CRqSimulator::Extract600() {
    for (;;) {
        // Bytes before a start byte are noise and are dropped; without a start byte the whole
        // input goes.
        const auto start = std::find(m_input.begin(), m_input.end(), kStart);
        m_input.erase(m_input.begin(), start);
        if (m_input.size() < 5)
            return;
        const std::size_t n = m_input[2] | (m_input[3] << 8);
        if (n >= 1024) {
            // Such a length cannot belong to a request. Only the start byte is dropped, not the
            // claimed length, so a real frame beginning a few bytes later is still found. A failed
            // check below is handled the same way.
            m_input.erase(m_input.begin());
            continue;
        }
        // A frame is 7 bytes longer than its content: five before it, the check and the end byte
        // after it.
        if (m_input.size() < n + 7)
            return;
        unsigned sum = 0;
        for (std::size_t i = 0; i < n + 5; ++i)
            sum += m_input[i];
        if (m_input[n + 6] != kEnd || m_input[n + 5] != static_cast<std::uint8_t>(sum)) {
            m_input.erase(m_input.begin());
            continue;
        }
        const Bytes frame(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n + 7));
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n + 7));
        RqRequest request;
        request.command = static_cast<std::uint16_t>((frame[1] << 8) | frame[4]);
        request.content.assign(frame.begin() + 5, frame.begin() + 5 + static_cast<std::ptrdiff_t>(n));
        // Recorded and logged before the stall test, so a request that gets no answer still shows
        // up in the list.
        m_requests.push_back(request);
        if (m_log)
            m_log(request, frame);
        if (!IsStalled())
            Handle600(request);
    }
}

void CRqSimulator::Extract1000() {
    for (;;) {
        const auto start = std::find(m_input.begin(), m_input.end(), kStart);
        m_input.erase(m_input.begin(), start);
        if (m_input.size() < 2)
            return;
        // The 8-bit arithmetic undoes the wrap in the length byte: 255 content bytes are sent as
        // 258 - 256 = 2, and 2 - 3 wraps back to 255. Every length byte therefore gives a content
        // size from 0 to 255, and none has to be refused.
        const std::size_t n = static_cast<std::uint8_t>(m_input[1] - 3);
        if (m_input.size() < n + 4)
            return;
        unsigned sum = 0;
        // The check byte is part of this sum, so a good frame comes to 0 in the low byte. The
        // start byte is left out, as in Rq1000Frame().
        for (std::size_t i = 1; i < n + 4; ++i)
            sum += m_input[i];
        if ((sum & 0xFF) != 0) {
            m_input.erase(m_input.begin());
            continue;
        }
        const Bytes frame(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n + 4));
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n + 4));
        RqRequest request;
        request.command = frame[2];
        request.content.assign(frame.begin() + 3, frame.begin() + 3 + static_cast<std::ptrdiff_t>(n));
        m_requests.push_back(request);
        if (m_log)
            m_log(request, frame);
        if (!IsStalled())
            Handle1000(request);
    }
}

// Applies the frame faults and queues the reply. `checkAt` and `endAt` are positions in the frame,
// with -1 for a model that has no end byte. Faults are picked by the value of m_answered, which
// rises by one per reply; garbage is not counted.
void CRqSimulator::Queue(Bytes frame, int checkAt, int endAt) {
    const RqFaults& f = m_config.faults;
    // XOR with a nonzero value changes the check whatever it was, so the fault cannot turn out
    // correct by chance.
    if (f.wrongCheckAt == m_answered)
        frame[static_cast<std::size_t>(checkAt)] ^= 0x5A;
    if (endAt >= 0 && f.wrongEndAt == m_answered)
        frame[static_cast<std::size_t>(endAt)] = 0xAA;
    if (f.garbageBefore > 0) {
        Bytes garbage;
        for (int i = 0; i < f.garbageBefore; ++i) {
            // A fixed recurrence instead of a random source, so the same seed gives the same
            // garbage.
            m_garbageSeed = m_garbageSeed * 1103515245u + 12345u;
            auto b = static_cast<std::uint8_t>(m_garbageSeed >> 16);
            // A start byte in the garbage would look like the beginning of a frame, so it is
            // replaced.
            garbage.push_back(b == kStart ? 0x5A : b);
        }
        m_out.push_back(std::move(garbage));
    }
    m_out.push_back(std::move(frame));
    ++m_answered;
}

void CRqSimulator::Reply600(std::uint16_t command, const Bytes& content) {
    Bytes frame = Rq600Frame(command, content);
    // Taken before the frame is moved away. The check is the last byte but one and the end byte
    // the last: 6 and 7 in an 8-byte frame.
    const int total = static_cast<int>(frame.size());
    Queue(std::move(frame), total - 2, total - 1);
}

void CRqSimulator::Reply1000(std::uint8_t command, const Bytes& content) {
    Bytes frame = Rq1000Frame(command, content);
    const int total = static_cast<int>(frame.size());
    Queue(std::move(frame), total - 1, -1);
}

void CRqSimulator::Handle600(const RqRequest& r) {
    const RqFaults& f = m_config.faults;
    RqImage& image = m_config.image;
    // The first two content bytes are the sector number, low byte first; shorter content counts as
    // sector 0.
    const std::uint16_t sector =
        r.content.size() >= 2 ? static_cast<std::uint16_t>(r.content[0] | (r.content[1] << 8)) : 0;
    switch (r.command) {
        case 0x0106:
            Reply600(r.command, image.flag);
            break;
        case 0x0402: {
            Bytes data = image.Read(static_cast<std::uint64_t>(sector) * kSector, kSector);
            // The size faults change the content before it is framed, so the reply has a matching
            // length and check and only its size is unusual. The short fault comes last and wins
            // over the long ones on the same sector.
            if (f.longPatient && sector == 528)
                data.resize(700, 0x50);
            if (f.longIndex && sector >= 576 && sector <= 591)
                data.resize(600, 0x3F);
            if (f.shortSector == sector)
                data.resize(300);
            Reply600(r.command, data);
            break;
        }
        case 0x0602:
            // Content is the sector number and a full sector, 514 bytes. Shorter content writes
            // nothing, and the reply is the same.
            if (r.content.size() >= 2 + kSector)
                image.Write(static_cast<std::uint64_t>(sector) * kSector, r.content.data() + 2, kSector);
            Reply600(r.command, {0x01});
            break;
        case 0x0205:
            // The content is kept for GetClockSettings(); it changes nothing in the image.
            m_clock.push_back(r.content);
            Reply600(r.command, {0x01});
            break;
        default:
            Reply600(r.command, {0x00});
            break;
    }
}

void CRqSimulator::Handle1000(const RqRequest& r) {
    const RqFaults& f = m_config.faults;
    RqImage& image = m_config.image;
    switch (r.command) {
        case 2: {
            const std::string given(r.content.begin(), r.content.end());
            // Only a match gets the 8-byte frame the PC waits for.
            if (given == m_config.password)
                Reply1000(2, {0x01, 0x00, 0x00, 0x00});
            else
                Reply1000(2, {0x00});
            break;
        }
        case 6: {
            // A read request is a four-byte address, high byte first, and a one-byte count.
            // Without all five bytes the reply has no content.
            if (r.content.size() < 5) {
                Reply1000(6, {});
                break;
            }
            const std::uint32_t address = Be32(r.content, 0);
            std::size_t count = r.content[4];
            // A patient read stretched to the longest frame.
            if (f.longPatient && address != 0 && address < 0x1000)
                count = 255;
            Reply1000(6, image.Read(address, count));
            break;
        }
        case 5: {
            if (r.content.size() >= 5) {
                const std::uint32_t address = Be32(r.content, 0);
                // The smaller of the stated count and the bytes really present, so a count that is
                // too high does not read past the content.
                const std::size_t count = std::min<std::size_t>(r.content[4], r.content.size() - 5);
                image.Write(address, r.content.data() + 5, count);
            }
            Reply1000(5, {0x01});
            break;
        }
        case 8:
            m_clock.push_back(r.content);
            Reply1000(8, {0x01});
            break;
        case 11: {
            // The serial number follows a leading 0x01, unlike the version text of command 12,
            // which starts at the first content byte.
            Bytes reply{0x01};
            const std::string text = f.longText ? std::string(200, 'S') : m_config.serialNumber;
            reply.insert(reply.end(), text.begin(), text.end());
            Reply1000(11, reply);
            break;
        }
        case 12: {
            const std::string text = f.longText ? std::string(200, 'V') : m_config.version;
            Reply1000(12, Bytes(text.begin(), text.end()));
            break;
        }
        default:
            Reply1000(static_cast<std::uint8_t>(r.command), {0x00});
            break;
    }
}

} // namespace QEL::Tools::RqSim
