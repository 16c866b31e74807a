/*
 * Turns messages into encrypted frames and reads frames back out of a byte stream. Encode cuts the
 * content into blocks, Plain puts a header before each, and Frame adds the CRC, encrypts and sets
 * four leading bytes. In the other direction Feed gathers bytes in m_input and cuts out candidate
 * frames, which TakeFrame decrypts, checks and joins through m_pending. Codec 0 is plain, 1 is RSA
 * and 2 is triple DES, which needs SetSessionKey before frames can be read.
 */
#include "tools/src/ventilator/CSimVtltCodec.h"

#include "foundation/utility/CPrivateRSA.h"
#include "foundation/utility/CTripleDES.h"

#include <algorithm>

namespace QEL::Tools::VentilatorSim {

namespace {

// High byte first: 0x1234 becomes 12 34. Put32 builds on this, so its high half goes first too.
void Put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v >> 16));
    Put16(out, static_cast<std::uint16_t>(v));
}

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t Get32(const std::uint8_t* p) {
    // Widened before the shift, so a high half of 0x8000 or more doesn't run into the sign bit of
    // an int.
    return (static_cast<std::uint32_t>(Get16(p)) << 16) | Get16(p + 2);
}

} // namespace

CSimVtltCodec::CSimVtltCodec(std::string privateKeyPem)
    : m_privateKey(std::move(privateKeyPem)), m_rsa(std::make_unique<QEL::Crypto::CPrivateRSA>()),
      m_des(std::make_unique<QEL::Crypto::CTripleDES>()) {
    // Read from the member, since the parameter has been moved from.
    m_rsa->SetKey(m_privateKey.c_str());
}

CSimVtltCodec::~CSimVtltCodec() = default;

bool CSimVtltCodec::SetSessionKey(const std::string& key) {
    if (!m_des->SetKey(key.c_str()))
        return false;
    // Stored only after the cipher has accepted the key, so a refused one leaves the stored key as
    // it was.
    m_sessionKey = key;
    return true;
}

// CRC-16 with polynomial 0x1021, start value 0 and the high bit first. The single byte 01 is
// shifted up to 0x8000 in seven steps, and the eighth gives 0x1021. No data gives 0.
std::uint16_t CSimVtltCodec::Crc(const std::uint8_t* data, std::size_t length) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// The header takes 16 bytes: two fixed ones, then command at 2, param at 4, count at 8, index at
// 10 and id at 12. TakeFrame reads the same offsets, so change both together.
Bytes CSimVtltCodec::Plain(const SimMessage& m) {
    Bytes plain{1, 0};
    Put16(plain, m.command);
    Put32(plain, m.param);
    Put16(plain, m.count);
    Put16(plain, m.index);
    Put32(plain, m.id);
    plain.insert(plain.end(), m.content.begin(), m.content.end());
    return plain;
}

// The 18 is the 16-byte header plus the 2-byte CRC, so RSA leaves 99 bytes of content. Triple DES
// works in whole blocks of 8: a limit of 1004 would round down to 1000 and leave 981.
int CSimVtltCodec::BlockCapacity(int codec) const {
    switch (codec) {
        case 0:
            return kMaxCipher - 18;
        case 1:
            return 117 - 18;
        default:
            return (kMaxCipher / 8) * 8 - 1 - 18; // one padding byte at least
    }
}

Bytes CSimVtltCodec::Frame(int codec, const Bytes& plain, bool badCrc) {
    Bytes text = plain;
    std::uint16_t crc = Crc(text.data(), text.size());
    if (badCrc)
        crc ^= 0x5A5A;
    Put16(text, crc);
    // Spare room, as the cipher text can be longer than the text.
    Bytes cipher(text.size() + 256);
    int n = -1;
    switch (codec) {
        case 0:
            std::copy(text.begin(), text.end(), cipher.begin());
            n = static_cast<int>(text.size());
            break;
        case 1:
            n = m_rsa->Encrypt(text.data(), static_cast<int>(text.size()), cipher.data());
            break;
        case 2:
            n = m_des->Encrypt(text.data(), static_cast<int>(text.size()), cipher.data());
            break;
        default:
            break;
    }
    // An unknown codec leaves n at -1. Encode puts the resulting empty frame into its list, so the
    // list still has one entry per block.
    if (n < 0 || n > kMaxCipher)
        return {};
    // Start byte, codec, then the cipher length: 300 is written as 01 2C.
    Bytes frame{0x02, static_cast<std::uint8_t>(codec)};
    Put16(frame, static_cast<std::uint16_t>(n));
    frame.insert(frame.end(), cipher.begin(), cipher.begin() + n);
    return frame;
}

std::vector<Bytes> CSimVtltCodec::Encode(const SimMessage& message, int blockContent) {
    const int capacity = BlockCapacity(message.codec);
    const int block = blockContent > 0 ? std::min(blockContent, capacity) : capacity;
    const int total = static_cast<int>(message.content.size());
    // Rounds up: 250 bytes in blocks of 100 give 349 / 100 = 3 frames, the last with 50. Empty
    // content still gives one frame.
    const int count = std::max(1, (total + block - 1) / block);
    std::vector<Bytes> frames;
    for (int i = 0; i < count; ++i) {
        SimMessage part = message;
        part.count = static_cast<std::uint16_t>(count);
        part.index = static_cast<std::uint16_t>(i + 1);
        const int from = i * block;
        const int to = std::min(total, from + block);
        part.content.assign(message.content.begin() + from, message.content.begin() + to);
        frames.push_back(Frame(message.codec, Plain(part)));
    }
    return frames;
}

// Takes bytes in pieces of any size. A frame cut off at the end of one call is finished by a later
// one.
void CSimVtltCodec::Feed(const std::uint8_t* data, std::size_t length, std::vector<SimMessage>& out) {
    m_input.insert(m_input.end(), data, data + length);
    std::size_t at = 0;
    while (true) {
        while (at < m_input.size() && m_input[at] != 0x02)
            ++at;
        if (m_input.size() - at < 4)
            break;
        const int codec = m_input[at + 1];
        const int n = Get16(&m_input[at + 2]);
        if (codec > 2 || n > kMaxCipher) {
            // Not a possible header, so this 0x02 was no start byte. Moving on by one lets the
            // search find a real one right behind it.
            ++at;
            continue;
        }
        if (m_input.size() - at < static_cast<std::size_t>(n) + 4)
            break;
        if (TakeFrame(codec, &m_input[at + 4], static_cast<std::size_t>(n), out))
            at += static_cast<std::size_t>(n) + 4;
        else
            ++at;
    }
    // Removes what was used or skipped and keeps an unfinished frame for the next call.
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(at));
}

// True means the frame itself was good, even when it gave no message yet, and Feed then steps over
// the whole of it.
bool CSimVtltCodec::TakeFrame(int codec, const std::uint8_t* cipher, std::size_t length,
                              std::vector<SimMessage>& out) {
    // No frame holds more cipher text: every size below is then bounded.
    if (length > static_cast<std::size_t>(kMaxCipher)) {
        ++m_badFrames;
        return false;
    }
    // Room for what each codec gives back (an RSA block may hold more bytes
    // than a short cipher text).
    Bytes plain(length + 256);
    int decrypted = -1;
    if (codec == 0) {
        std::copy_n(cipher, length, plain.begin());
        decrypted = static_cast<int>(length);
    } else if (codec == 1) {
        decrypted = m_rsa->Decrypt(cipher, static_cast<int>(length), plain.data());
    } else if (HasSessionKey()) {
        decrypted = m_des->Decrypt(cipher, static_cast<int>(length), plain.data());
    }
    // A header, a CRC after it, and never more than the buffer holds.
    if (decrypted < 18 || static_cast<std::size_t>(decrypted) > plain.size()) {
        ++m_badFrames;
        return false;
    }
    plain.resize(static_cast<std::size_t>(decrypted));
    const std::size_t crcAt = plain.size() - 2;
    if (Crc(plain.data(), crcAt) != Get16(plain.data() + crcAt)) {
        ++m_badFrames;
        return false;
    }
    SimMessage m;
    m.codec = codec;
    m.command = Get16(&plain[2]);
    m.param = Get32(&plain[4]);
    m.count = Get16(&plain[8]);
    m.index = Get16(&plain[10]);
    m.id = Get32(&plain[12]);
    m.content.assign(plain.begin() + 16, plain.end() - 2);
    // A count of 0 or 1 is a whole message and goes out at once, leaving blocks gathered in
    // m_pending alone.
    if (m.count <= 1) {
        out.push_back(std::move(m));
        return true;
    }
    if (m.index == 1)
        m_pending.clear();
    // Blocks must share an id and follow each other without a gap. If 4 comes after 1 and 2, the
    // two held blocks and the new one add 3 to m_unjoined.
    if (!m_pending.empty() && (m_pending.back().id != m.id || m_pending.back().index + 1 != m.index)) {
        m_unjoined += static_cast<int>(m_pending.size()) + 1;
        m_pending.clear();
        return true;
    }
    // A block from the middle with nothing before it, such as the rest of a run dropped above,
    // adds one each time.
    if (m_pending.empty() && m.index != 1) {
        ++m_unjoined;
        return true;
    }
    m_pending.push_back(m);
    if (m.index == m.count) {
        // The joined message takes its header from the first block and is marked as 1 of 1, so it
        // looks like one that was never split.
        SimMessage joined = m_pending.front();
        joined.content.clear();
        for (const SimMessage& block : m_pending)
            joined.content.insert(joined.content.end(), block.content.begin(), block.content.end());
        joined.count = 1;
        joined.index = 1;
        m_pending.clear();
        out.push_back(std::move(joined));
    }
    return true;
}

} // namespace QEL::Tools::VentilatorSim
