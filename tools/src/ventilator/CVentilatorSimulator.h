#pragma once
// A ventilator as the PC sees it over the link, without any input or output
// of its own: it opens the dialogue (challenge, then the session key in a
// frame marked 1), sends a heartbeat every second, answers the PC's requests
// and, once asked, streams one realtime record per second (synthetic flow,
// pressure and leak). Stream time advances only through Advance(), so the
// caller chooses real time or any speed-up. Faults on request.
//
// One thread at a time.

#include "comm/devproto/vtlt/CIVtltChallenge.h"
#include "tools/src/ventilator/CSimVtltCodec.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace QEL::Tools::VentilatorSim {

struct SimConfig {
    std::string serial = "ESIM00000001";
    int generation = 2;                                                // 1 or 2
    std::uint16_t supportedModes = 0x003F;                             // capability (2) or option word (1)
    int currentMode = 0;                                               // high nibble of setup byte 13
    Bytes setup;                                                       // 64 bytes; empty: a default block
    std::string privateKeyPem;                                         // the device's RSA private key
    std::shared_ptr<const QEL::Comm::Vtlt::CIVtltChallenge> challenge; // null: the suite's
    std::int64_t heartbeatMs = 1000;
    bool bkp = false; // the Bkp capability (configuration byte 37)
    bool vt = false;  // the VT capability (configuration byte 38)
};

struct FaultConfig {
    int splitLostAt = 0;         // realtime record n (1-based) split in three, the middle block lost
    int splitEvery = 0;          // every realtime record split into blocks of this many content bytes
    int crcErrorAt = 0;          // realtime record n goes with a spoilt CRC
    int plainAt = 0;             // realtime record n goes as a plain frame
    bool secondKey = false;      // a second (different) session key after the first setup
    bool keyInPlain = false;     // the session key in a plain frame
    bool zeroByteKey = false;    // the session key holds a zero byte
    std::int64_t stallAtMs = -1; // no frames from this stream time ...
    std::int64_t stallForMs = 0; // ... for this long
    int lostStateAnswers = 0;    // the first n state requests go unanswered
};

// A command the PC sent.
struct Received {
    std::uint16_t command = 0;
    int codec = 0;
    std::uint32_t param = 0;
    Bytes content; // the request's content as it arrived
};

class CVentilatorSimulator {
public:
    CVentilatorSimulator(SimConfig config, FaultConfig faults);

    // A new connection: a fresh handshake (challenge and key), stream stopped.
    void Connect();
    void OnReceive(const std::uint8_t* data, std::size_t length);
    // Moves stream time on by `ms`, sending what falls due.
    void Advance(std::int64_t ms);
    void TakeFrames(std::deque<Bytes>& out);

    std::int64_t GetStreamMs() const { return m_streamMs; }
    const std::vector<Received>& GetReceived() const { return m_received; }
    // A standby reply that nobody asked for, carrying this run state (once the
    // session key is set; before it nothing is sent).
    void SendUnaskedStandbyReply(int state);
    bool IsAuthenticated() const { return m_authenticated; }
    bool IsKeyAcknowledged() const { return m_keyAcknowledged; }
    bool IsStreaming() const { return m_streaming; }
    // Stream time of the first realtime request, -1 before it.
    std::int64_t GetStreamStartMs() const { return m_streamStartMs; }
    int GetRealtimeSent() const { return m_realtimeSent; }
    int GetRunState() const { return m_running; }
    const Bytes& GetSetup() const { return m_setup; }
    const std::string& GetSessionKey() const { return m_key; }
    // The flag, configuration and setup blocks the device answers with.
    Bytes FlagContent() const;
    Bytes ConfigContent() const;

private:
    void Send(std::uint16_t command, std::uint32_t param, const Bytes& content, int codec = 2,
              std::uint32_t id = 0xFFFFFFFF);
    void Answer(const SimMessage& request);
    void SendRealtime();
    bool Stalled() const;
    std::string NewKey() const;

    SimConfig m_config;
    FaultConfig m_faults;
    std::unique_ptr<CSimVtltCodec> m_codec;
    std::deque<Bytes> m_out;
    std::vector<Received> m_received;
    Bytes m_setup;
    std::string m_key;
    std::uint32_t m_challenge[2] = {0, 0};
    std::uint32_t m_nextId = 0x1000;
    std::int64_t m_streamMs = 0;
    std::int64_t m_nextHeartbeatMs = 0;
    std::int64_t m_nextRealtimeMs = 0;
    std::int64_t m_streamStartMs = -1;
    std::uint32_t m_packet = 0;
    int m_realtimeSent = 0;
    int m_stateAnswersLost = 0;
    int m_running = 1;
    bool m_authenticated = false;
    bool m_keyAcknowledged = false;
    bool m_streaming = false;
    bool m_secondKeySent = false;
};

} // namespace QEL::Tools::VentilatorSim
