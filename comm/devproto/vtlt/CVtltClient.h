#pragma once
// The PC side of the ventilator protocol (protocol number 2) and the frame
// layer it shares with the file service.
//
// Frames: 0x02, codec (0 plain, 1 RSA read with the public key, 2 Triple DES
// with the session key), 16-bit big-endian length N (at most 4092), cipher
// text of header, content and CRC-16. Long messages go as blocks that the
// receiver joins. A transport joins this class to its own client in a bridge
// that implements GetCommType, Connect, IsConnected, Send and Close.
//
// The device opens the dialogue: a challenge, then the session key in a frame
// marked 1 (RSA with the device's private key, so only a ventilator of ours
// can produce it), then heartbeats that drive the ready sequence (state, flag,
// configuration, setup, realtime stream). Until the key is set only the
// challenge, the key and heartbeats are taken; afterwards every frame either
// way is Triple DES, and the device's frames in another codec are dropped and
// logged unless CVtltSettings allows plain frames. The session key is never
// logged.
//
// Threads: OnReceive, the parser and its replies run on the transport's
// receiving thread; UpdateSetup and Standby on the owner's. The client locks
// its ciphers while they run (the session key may arrive meanwhile); the
// transport serialises the frames it writes.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/vtlt/CIVtltClient.h"
#include "comm/devproto/vtlt/CIVtltChallenge.h"
#include "comm/devproto/vtlt/CVtltBlockMessage.h"
#include "comm/devproto/vtlt/CVtltMessage.h"
#include "comm/devproto/vtlt/CVtltNotifier.h"
#include "comm/devproto/vtlt/CVtltParser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

namespace QEL::Crypto {
class CICipher;
}

namespace QEL::Comm::Vtlt {

class DEVPROTO_EXPORT CVtltClient : public CIVtltClient {
public:
    static constexpr int kCodecPlain = 0;
    static constexpr int kCodecRsaWire = 1; // on the wire: public-key frames
    static constexpr int kCodecTripleDES = 2;
    static constexpr int kCodecPublicRSA = 4; // in a message: read with the public key
    static constexpr int kCodecSlots = 5;
    static constexpr int kSerialLength = 24;
    // A split message larger than this is dropped (the length field is 16 bits).
    static constexpr int kMaxJoinedContent = 0xFFFF - CVtltMessage::kContentOffset - CVtltMessage::kCrcLength;

    CVtltClient();
    CVtltClient(const CVtltClient&) = delete;
    CVtltClient& operator=(const CVtltClient&) = delete;
    ~CVtltClient() override;

    // CICommClient (protocol face)
    void OnConnected() override {}
    void OnReceive(QEL::Util::CByteBuf& block) override;
    void OnClosed() override {}

    // CIVtltClient
    const wchar_t* GetSerail() override { return m_serial; }
    std::uint32_t GetFileVersion() override { return m_fileVersion.load(); }
    const QEL::Vtlt::Device::_SysFlag* GetFlag() override { return m_flag.get(); }
    const QEL::Vtlt::Device::_System_Config* GetConfig() override { return m_config.get(); }
    const QEL::Vtlt::Device::_SysSetup* GetSetup() override { return m_setup.get(); }
    int UpdateSetup(const QEL::Vtlt::Device::_SysSetup* setup, std::int64_t flags) override;
    int Standby(int on) override;
    int IsStandby() override { return m_standby.load(); }

    virtual int IsReady() { return m_ready.load(); }
    // At most 24 characters are kept.
    virtual void SetSerail(const wchar_t* serial);
    virtual void SetSetup(const QEL::Vtlt::Device::_SysSetup* setup);
    virtual void SetFlag(const QEL::Vtlt::Device::_SysFlag* flag);
    virtual void SetConfig(const QEL::Vtlt::Device::_System_Config* config);
    virtual void SetFileVersion(std::uint32_t version) { m_fileVersion.store(version); }
    virtual void SetStandby(int standby) { m_standby.store(standby); }
    virtual void SetReady(int ready) { m_ready.store(ready); }
    // The requests of the ready sequence (no content); 1 when sent. They need
    // the session key.
    virtual int RequestState();
    virtual int RequestFlag();
    virtual int RequestConfig();
    virtual int RequestSetup();
    virtual int RequestRealtime();
    virtual int RequestHeartbeat();
    // Sets the session key (24 characters) when none is set yet; 1 when it was taken.
    virtual int SetCommKey(const char* key);
    // The next message id: 0, 1, 2 ...
    virtual std::uint32_t GetMsgID() { return m_msgId.fetch_add(1); }
    // Splits and sends a message with reader index 4 in its own codec; the
    // caller keeps it. 1 when every frame was handed to the transport.
    virtual int SendMessage(CVtltMessage* message);
    virtual CVtltParser* GetParser() { return &m_parser; }

    CVtltNotifier& GetNotifier() { return m_notifier; }
    bool HasCommKey();
    // The codec of a reply to a message that came in `requestCodec`: Triple
    // DES once the session key is set.
    int GetReplyCodec(int requestCodec);
    const CIVtltChallenge& GetChallenge() const { return *m_challenge; }

    // Counted on the receiving thread, for tests and diagnostics.
    std::uint32_t GetDecryptFailureCount() const { return m_decryptFailures.load(); }
    std::uint32_t GetCrcFailureCount() const { return m_crcFailures.load(); }
    std::uint32_t GetBadHeadCount() const { return m_badHeads.load(); }
    std::uint32_t GetDroppedBlockCount() const { return m_droppedBlocks.load(); }
    std::uint32_t GetRefusedFrameCount() const { return m_refusedFrames.load(); }
    std::uint32_t GetRefusedKeyCount() const { return m_refusedKeys.load(); }
    std::uint32_t GetParsedMessageCount() const { return m_parsedMessages.load(); }

    // For the parser: a session key that came in the wrong codec or with a zero byte.
    void RefuseKey(const char* why);

protected:
    // The cipher of a codec (0, 2 or 4; 1 is read as 4); null for the others.
    QEL::Crypto::CICipher* GetClipher(int codec);
    // Frames one block: `plain` has two spare bytes after `length` for the CRC.
    int SendMessage(unsigned char* plain, int length, QEL::Crypto::CICipher* cipher);
    // Appends the framed block to `out`; false (nothing appended) when it cannot be sealed.
    bool AppendFrame(unsigned char* plain, int length, QEL::Crypto::CICipher* cipher,
                     std::vector<unsigned char>& out);
    // Whether a frame that decrypted and passed its CRC check is taken, by its
    // codec and command (the handshake rules above).
    virtual bool AcceptFrame(const CVtltMessage& message);
    // A complete frame in the message buffer: blocks joined, then parsed.
    void Process(CVtltMessage& message);

private:
    // Frames taken from the frame buffer; p and n advance over what was used.
    int PickupMessage(const unsigned char*& p, int& n);
    // Decrypts and checks the frame at the front of the frame buffer.
    bool TakeFrame(int codec, int cipherLength);
    void Resynchronise();
    void Dispatch(CVtltMessage& message);
    void DropPending(const char* why);
    int SendRequest(std::uint16_t command, std::uint32_t param, const unsigned char* content, int length);

    wchar_t m_serial[kSerialLength + 1] = {};
    std::unique_ptr<QEL::Vtlt::Device::_SysSetup> m_setup;
    std::unique_ptr<QEL::Vtlt::Device::_SysFlag> m_flag;
    std::unique_ptr<QEL::Vtlt::Device::_System_Config> m_config;
    std::atomic<std::uint32_t> m_fileVersion{0};
    std::atomic<int> m_standby{1};
    std::atomic<std::uint32_t> m_msgId{0};
    std::atomic<int> m_ready{0};
    CVtltParser m_parser;
    CVtltNotifier m_notifier;
    CVtltMessage m_frame;   // bytes of the frame being received
    CVtltMessage m_message; // the frame decrypted, then processed
    CVtltBlockMessage m_pending;
    std::string m_publicKey; // before the ciphers: the public-key cipher points into it
    std::unique_ptr<QEL::Crypto::CICipher> m_ciphers[kCodecSlots];
    std::shared_ptr<const CIVtltChallenge> m_challenge;
    bool m_plainAfterKey = false;
    bool m_plainWarned = false; // receiving thread
    int m_refusedLogged = 0;    // receiving thread
    std::mutex m_cipherMutex;   // the session key and every cipher call; never held across Send
    std::atomic<std::uint32_t> m_decryptFailures{0};
    std::atomic<std::uint32_t> m_crcFailures{0};
    std::atomic<std::uint32_t> m_badHeads{0};
    std::atomic<std::uint32_t> m_droppedBlocks{0};
    std::atomic<std::uint32_t> m_refusedFrames{0};
    std::atomic<std::uint32_t> m_refusedKeys{0};
    std::atomic<std::uint32_t> m_parsedMessages{0};
};

} // namespace QEL::Comm::Vtlt
