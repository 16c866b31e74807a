#pragma once
// The ventilator's side of the frame, written apart from DevProto's client so
// that each checks the other: header, CRC-16/XMODEM, splitting into blocks,
// and on the way in resynchronisation, decryption, CRC check and joining.
//
// Codecs as on the wire: 0 plain, 1 RSA (the device encrypts with its private
// key and decrypts what the PC encrypted with the public key), 2 Triple DES
// with the session key.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QEL::Crypto {
class CPrivateRSA;
class CTripleDES;
} // namespace QEL::Crypto

namespace QEL::Tools::VentilatorSim {

using Bytes = std::vector<std::uint8_t>;

struct SimMessage {
    int codec = 0; // as on the wire
    std::uint16_t command = 0;
    std::uint32_t param = 0;
    std::uint16_t count = 1;
    std::uint16_t index = 1;
    std::uint32_t id = 0;
    Bytes content;

    std::uint16_t Param1() const { return static_cast<std::uint16_t>(param >> 16); }
    std::uint16_t Param2() const { return static_cast<std::uint16_t>(param); }
};

class CSimVtltCodec {
public:
    static constexpr int kMaxCipher = 4092;

    // `privateKeyPem`: the device's RSA private key (PEM); may be empty when no
    // RSA frame is made or read.
    explicit CSimVtltCodec(std::string privateKeyPem = {});
    ~CSimVtltCodec();
    CSimVtltCodec(const CSimVtltCodec&) = delete;
    CSimVtltCodec& operator=(const CSimVtltCodec&) = delete;

    // 24 characters; false when the cipher refused it.
    bool SetSessionKey(const std::string& key);
    bool HasSessionKey() const { return !m_sessionKey.empty(); }

    static std::uint16_t Crc(const std::uint8_t* data, std::size_t length);
    // 16-byte header and content (no CRC).
    static Bytes Plain(const SimMessage& message);

    // The frames of a message, split into blocks of at most `blockContent`
    // bytes (0: as much as one frame of the codec holds). Every block gets
    // the message's command, parameter and id.
    std::vector<Bytes> Encode(const SimMessage& message, int blockContent = 0);
    // One frame over a plain text without CRC; `badCrc` spoils the CRC.
    Bytes Frame(int codec, const Bytes& plain, bool badCrc = false);

    // Takes received bytes; complete (joined) messages are appended to `out`.
    void Feed(const std::uint8_t* data, std::size_t length, std::vector<SimMessage>& out);

    // Frames that failed to decrypt or their CRC, and blocks that did not join.
    int GetBadFrames() const { return m_badFrames; }
    int GetUnjoinedBlocks() const { return m_unjoined; }

private:
    int BlockCapacity(int codec) const;
    bool TakeFrame(int codec, const std::uint8_t* cipher, std::size_t length, std::vector<SimMessage>& out);

    std::string m_privateKey;
    std::string m_sessionKey;
    std::unique_ptr<QEL::Crypto::CPrivateRSA> m_rsa;
    std::unique_ptr<QEL::Crypto::CTripleDES> m_des;
    Bytes m_input;
    std::vector<SimMessage> m_pending; // blocks of the message being joined
    int m_badFrames = 0;
    int m_unjoined = 0;
};

} // namespace QEL::Tools::VentilatorSim
