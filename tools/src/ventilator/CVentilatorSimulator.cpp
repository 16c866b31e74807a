/*
 * Acts out the device's side of the dialogue against a stream clock that moves only in Advance().
 * Connect() queues the handshake, OnReceive() decodes the PC's bytes and passes each message to
 * Answer(), and Advance() sends the heartbeats and realtime records that fall due. Frames gather
 * in m_out until the caller fetches them with TakeFrames(). A new connection resets the handshake
 * and stops the stream, while stream time, message ids, setup, run state and the fault counters
 * carry on.
 */
#include "tools/src/ventilator/CVentilatorSimulator.h"

#include "comm/devproto/vtlt/VtltCommands.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "foundation/utility/CTripleDES.h"

#include <openssl/rand.h>

#include <cmath>
#include <cstring>

namespace QEL::Tools::VentilatorSim {

namespace Cmd = QEL::Comm::Vtlt::Command;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The synthetic breathing, in steps of the record's series.
constexpr double kFlowSwing = 300.0;
// In steps of 0.1 cmH2O: 80 is 8.0, and the swing of 5 makes the curve run from 7.5 to 8.5.
constexpr double kPressure = 80.0;
constexpr double kPressureSwing = 5.0;

// Highest byte first: 0x01020304 is appended as 01 02 03 04. GetBE32() is the inverse, used on the
// PC's answer.
void PutBE32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t GetBE32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

} // namespace

CVentilatorSimulator::CVentilatorSimulator(SimConfig config, FaultConfig faults)
    : m_config(std::move(config)), m_faults(faults),
      m_codec(std::make_unique<CSimVtltCodec>(m_config.privateKeyPem)) {
    if (!m_config.challenge)
        m_config.challenge = std::make_shared<QEL::Comm::Vtlt::CVtltChallenge>();
    m_setup = m_config.setup;
    // A setup of any other size is replaced as a whole, as the code below indexes and sends 64
    // bytes. The default bytes are 0, 3, 6 up to 189.
    if (m_setup.size() != 64) {
        m_setup.assign(64, 0);
        for (int i = 0; i < 64; ++i)
            m_setup[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3);
    }
    // The mode replaces the high nibble and leaves the low one: default byte 13 is 39 (0x27),
    // which mode 3 turns into 0x37.
    m_setup[13] = static_cast<std::uint8_t>(((m_config.currentMode & 0x0F) << 4) | (m_setup[13] & 0x0F));
}

// Returns an empty string when no key could be generated. The buffer has one byte more than the
// key, for a terminator.
std::string CVentilatorSimulator::NewKey() const {
    char key[QEL::Crypto::CTripleDES::kKeyLength + 1] = {};
    if (!QEL::Crypto::CTripleDES::GenerateKey(key))
        return {};
    return std::string(key, QEL::Crypto::CTripleDES::kKeyLength);
}

void CVentilatorSimulator::Connect() {
    // A new codec drops the old link's session key, half-received frame and unjoined blocks, none
    // of which belong to the new dialogue.
    m_codec = std::make_unique<CSimVtltCodec>(m_config.privateKeyPem);
    m_out.clear();
    m_authenticated = false;
    m_keyAcknowledged = false;
    m_streaming = false;
    m_secondKeySent = false;
    m_nextHeartbeatMs = m_streamMs + m_config.heartbeatMs;
    // Without effect until a realtime request sets m_streaming, which sets this time again.
    m_nextRealtimeMs = m_streamMs;
    unsigned char random[8] = {};
    RAND_bytes(random, sizeof(random));
    m_challenge[0] = GetBE32(random);
    m_challenge[1] = GetBE32(random + 4);
    Bytes challenge;
    PutBE32(challenge, m_challenge[0]);
    PutBE32(challenge, m_challenge[1]);
    Send(Cmd::kChallenge, 0, challenge, 1);

    m_key = NewKey();
    Bytes key(m_key.begin(), m_key.end());
    // Spoils just the copy that is sent; m_key stays as generated.
    if (m_faults.zeroByteKey && !key.empty())
        key[5] = 0;
    // The device keeps its own copy only when the PC can have taken it.
    if (!m_faults.keyInPlain && !m_faults.zeroByteKey)
        m_codec->SetSessionKey(m_key);
    Send(Cmd::kSessionKey, 0, key, m_faults.keyInPlain ? 0 : 1);
}

void CVentilatorSimulator::Send(std::uint16_t command, std::uint32_t param, const Bytes& content, int codec,
                                std::uint32_t id) {
    // Nothing can be encrypted before the key is set; the message is dropped silently and uses up
    // no id.
    if (codec == 2 && !m_codec->HasSessionKey())
        return;
    SimMessage m;
    m.codec = codec;
    m.command = command;
    m.param = param;
    // 0xFFFFFFFF, the default, asks for the next id of the device's own. Answers that pass the
    // request's id let the PC pair the two.
    m.id = id == 0xFFFFFFFF ? m_nextId++ : id;
    m.content = content;
    for (Bytes& frame : m_codec->Encode(m))
        m_out.push_back(std::move(frame));
}

// The serial number starts at byte 8 and is cut at 24 characters; the unused rest stays zero.
// Generation 1 reports its modes here, generation 2 in ConfigContent().
Bytes CVentilatorSimulator::FlagContent() const {
    Bytes flag(193, 0);
    for (std::size_t i = 0; i < m_config.serial.size() && i < 24; ++i)
        flag[8 + i] = static_cast<std::uint8_t>(m_config.serial[i]);
    if (m_config.generation == 1) {
        flag[104] = static_cast<std::uint8_t>(m_config.supportedModes);
        flag[105] = static_cast<std::uint8_t>(m_config.supportedModes >> 8);
        flag[107] = 4 << 4; // type word bits 12-14: BPAP
    }
    const std::uint32_t version = m_config.generation == 1 ? 0x1F : 0x2A3;
    // Lowest byte first: 0x2A3 becomes A3 02 00 00.
    for (int i = 0; i < 4; ++i)
        flag[140 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version >> (8 * i));
    return flag;
}

Bytes CVentilatorSimulator::ConfigContent() const {
    Bytes config(128, 0);
    const char* type = "SIM-PAP";
    std::memcpy(config.data(), type, std::strlen(type));
    config[28] = 25; // highest pressure
    config[29] = 4;  // lowest pressure
    config[37] = m_config.bkp ? 1 : 0;
    config[38] = m_config.vt ? 1 : 0;
    if (m_config.generation == 2) {
        // Lowest byte first: 0x003F becomes 3F 00.
        config[30] = static_cast<std::uint8_t>(m_config.supportedModes);
        config[31] = static_cast<std::uint8_t>(m_config.supportedModes >> 8);
    }
    return config;
}

// The bytes may end inside a frame or hold several messages; the codec keeps what is incomplete
// for the next call. A message is recorded even when Answer() ignores it.
void CVentilatorSimulator::OnReceive(const std::uint8_t* data, std::size_t length) {
    std::vector<SimMessage> messages;
    m_codec->Feed(data, length, messages);
    for (const SimMessage& m : messages) {
        m_received.push_back(Received{m.command, m.codec, m.param, m.content});
        Answer(m);
    }
}

void CVentilatorSimulator::Answer(const SimMessage& request) {
    const std::uint32_t ok = 1u << 16; // param1 1, param2 0
    switch (request.command) {
        case Cmd::kChallengeAnswer:
            // An answer of another length is ignored and leaves m_authenticated as it was.
            if (request.content.size() == 8) {
                const auto expected = m_config.challenge->Answer(m_challenge[0], m_challenge[1]);
                m_authenticated = GetBE32(request.content.data()) == expected.first &&
                                  GetBE32(request.content.data() + 4) == expected.second;
            }
            break;
        case Cmd::kSessionKeyAnswer:
            // The proof is that the answer came encrypted with the session key; its content is not
            // compared.
            m_keyAcknowledged = request.codec == 2;
            break;
        case Cmd::kRequestState:
            // The count is not reset by Connect(), so the lost answers are the first n of the
            // whole run, not of each connection.
            if (m_stateAnswersLost < m_faults.lostStateAnswers) {
                ++m_stateAnswersLost;
                break;
            }
            // The run state goes in the upper half: running gives 0x00010000.
            Send(Cmd::kStateAnswer, static_cast<std::uint32_t>(m_running) << 16, {}, 2, request.id);
            break;
        case Cmd::kRequestFlag:
            Send(Cmd::kFlag, 0, FlagContent(), 2);
            break;
        case Cmd::kRequestConfig:
            Send(Cmd::kConfig, 0, ConfigContent(), 2);
            break;
        case Cmd::kRequestSetup:
            Send(Cmd::kSetup, 0, m_setup, 2);
            // Once per connection. The new key is neither stored nor given to the codec, so the
            // device goes on with the first.
            if (m_faults.secondKey && !m_secondKeySent) {
                m_secondKeySent = true;
                const std::string other = NewKey();
                Send(Cmd::kSessionKey, 0, Bytes(other.begin(), other.end()), 1);
            }
            break;
        case Cmd::kRequestRealtime:
            // A repeated request changes nothing while streaming. The first record is due at once,
            // with the next Advance(). The stream start is set by the first request of the run and
            // kept over reconnects, as the session measures its duration from it.
            if (!m_streaming) {
                m_streaming = true;
                m_nextRealtimeMs = m_streamMs;
                if (m_streamStartMs < 0)
                    m_streamStartMs = m_streamMs;
            }
            break;
        case Cmd::kUpdateSetup:
            // Of the 72 bytes the first 64 become the setup and the last 8 are not looked at. Any
            // other size is answered with parameter 0 and the unchanged setup.
            if (request.content.size() == 72) {
                m_setup.assign(request.content.begin(), request.content.begin() + 64);
                Send(Cmd::kUpdateSetupAnswer, ok, m_setup, 2, request.id);
            } else {
                Send(Cmd::kUpdateSetupAnswer, 0, m_setup, 2, request.id);
            }
            break;
        case Cmd::kStandby:
            if (request.content.empty()) {
                // Any value but 1 means standby. The answer has 1 above and the new state below:
                // 0x00010001 when running.
                m_running = request.Param1() == 1 ? 1 : 0;
                Send(Cmd::kStandbyAnswer, ok | static_cast<std::uint32_t>(m_running), {}, 2, request.id);
            }
            break;
        default:
            break;
    }
}

void CVentilatorSimulator::SendUnaskedStandbyReply(int state) {
    // The mask keeps a large state out of the upper half, which holds the 1 of a good answer.
    if (m_codec->HasSessionKey())
        Send(Cmd::kStandbyAnswer, (1u << 16) | (static_cast<std::uint32_t>(state) & 0xFFFF), {}, 2);
}

// The end is exclusive: from 5000 for 3000 ms, a record at 7000 is held back and one at 8000 goes.
// Only Advance() asks, so answers to requests still go out during a stall.
bool CVentilatorSimulator::Stalled() const {
    return m_faults.stallAtMs >= 0 && m_streamMs >= m_faults.stallAtMs &&
           m_streamMs < m_faults.stallAtMs + m_faults.stallForMs;
}

void CVentilatorSimulator::SendRealtime() {
    // Counted here, so records skipped by a stall have no number; the faults' record numbers refer
    // to this count, which starts at 1, and their default 0 matches none.
    ++m_realtimeSent;
    ++m_packet;
    // The record as its description lays it out: a breath every 4 s, flow
    // in 0.1 L/min (below zero breathing out), pressure in 0.1 cmH2O with the
    // breathing swing, and a leak.
    Bytes content(QEL::Vtlt::Device::VtltRealtimeData::kSize, 0);
    for (int b = 0; b < 4; ++b)
        content[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(m_packet >> (8 * b));
    // Stores sample i as a signed 16-bit value, lowest byte first: -300 is 0xFED4 and becomes D4
    // FE.
    const auto put = [&content](const QEL::Vtlt::Device::VtltSeries& series, int i, double value) {
        const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value)));
        const auto at = static_cast<std::size_t>(series.offset + 2 * i);
        content[at] = static_cast<std::uint8_t>(raw);
        content[at + 1] = static_cast<std::uint8_t>(raw >> 8);
    };
    // The packet number serves as the time in seconds, with samples 0.04 s apart. Packet 1 starts
    // at the peak (sin of a quarter turn, flow 300), packet 3 at the trough (-300).
    const double t0 = static_cast<double>(m_packet);
    for (int i = 0; i < QEL::Vtlt::Device::kVtltFlow.samples; ++i) {
        const double breath = std::sin(2 * kPi * (t0 + i * 0.04) / 4.0);
        put(QEL::Vtlt::Device::kVtltFlow, i, kFlowSwing * breath);
        put(QEL::Vtlt::Device::kVtltPressure, i, kPressure + kPressureSwing * breath);
    }
    // Goes round from 12 to 16; packet 7 gives 14.
    put(QEL::Vtlt::Device::kVtltLeak, 0, 12 + static_cast<int>(m_packet % 5));
    const int n = m_realtimeSent;
    SimMessage m;
    m.codec = n == m_faults.plainAt ? 0 : 2;
    m.command = Cmd::kRealtime;
    m.param = static_cast<std::uint32_t>(m_running);
    m.id = m_nextId++;
    m.content = content;
    // The order decides when several faults name the same record: a spoilt CRC wins over a lost
    // block, and that over splitEvery. The codec chosen by plainAt applies to all three.
    if (n == m_faults.crcErrorAt) {
        m_out.push_back(m_codec->Frame(m.codec, CSimVtltCodec::Plain(m), true));
        return;
    }
    if (n == m_faults.splitLostAt) {
        std::vector<Bytes> blocks = m_codec->Encode(m, 40);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Leaves out the second block; the others go with the same id, so the PC sees a gap in
            // one message.
            if (i != 1)
                m_out.push_back(std::move(blocks[i]));
        }
        return;
    }
    for (Bytes& frame : m_codec->Encode(m, m_faults.splitEvery))
        m_out.push_back(std::move(frame));
}

// Goes from one due time to the next instead of straight to the end, so a large step sends the
// same frames as many small ones. From 0 with both timers running, Advance(2500) sends a record at
// 0, then a heartbeat and a record at 1000 and again at 2000. heartbeatMs must be above zero, or
// the loop would not end.
void CVentilatorSimulator::Advance(std::int64_t ms) {
    const std::int64_t end = m_streamMs + ms;
    while (true) {
        std::int64_t next = m_nextHeartbeatMs;
        // Strictly less, so at equal times the heartbeat goes first and the record in the next
        // round.
        if (m_streaming && m_nextRealtimeMs < next)
            next = m_nextRealtimeMs;
        if (next > end)
            break;
        // Set before sending, because Stalled() compares the time of the event and not the end of
        // the step.
        m_streamMs = next;
        const bool stalled = Stalled();
        if (next == m_nextHeartbeatMs) {
            if (!stalled)
                Send(Cmd::kHeartbeat, 0, {}, m_codec->HasSessionKey() ? 2 : 0);
            // Moves on during a stall too, so what was held back is not sent in a burst
            // afterwards.
            m_nextHeartbeatMs += m_config.heartbeatMs;
        } else {
            if (!stalled)
                SendRealtime();
            m_nextRealtimeMs += 1000;
        }
    }
    m_streamMs = end;
}

// Appends to `out`, keeping what it already holds, and leaves the queue empty so that no frame is
// handed out twice.
void CVentilatorSimulator::TakeFrames(std::deque<Bytes>& out) {
    for (Bytes& frame : m_out)
        out.push_back(std::move(frame));
    m_out.clear();
}

} // namespace QEL::Tools::VentilatorSim
