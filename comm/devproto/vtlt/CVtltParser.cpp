/*
 * Checks each ventilator message against the size its command must have, then updates the client,
 * posts the matching window message, sends the next request or builds a reply. The handshake comes
 * first: the challenge is answered, then the session key is taken. After that a heartbeat asks for
 * the state, and the first state answer starts a chain in which the flag, config and setup
 * handlers each ask for the next block, ending with the realtime stream. Progress is kept in the
 * client, not here, and realtime records are borrowed from a shared pool.
 */
#include "comm/devproto/vtlt/CVtltParser.h"

#include "comm/devproto/CCommBuffer.h"
#include "comm/devproto/vtlt/CQelRealtime.h"
#include "comm/devproto/vtlt/CVtltClient.h"
#include "comm/devproto/vtlt/VtltCommands.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace QEL::Comm::Vtlt {

using namespace QEL::Vtlt::Device;

namespace {

// Exact content length of a flag message, longer than the 138 bytes of _SysFlag because further
// data follows the block.
constexpr int kFlagContent = 193;
// 138 + 2 = 140, so the four version bytes are 140 to 143, inside the 193 that Parse has checked.
constexpr int kFileVersionOffset = _SysFlag::kSize + 2;

// Each byte is widened before the shift; a bare unsigned char would become a signed int, and 0x80
// << 24 would reach its sign bit.
std::uint32_t BigEndian32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void PutBigEndian32(unsigned char* p, std::uint32_t value) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

// Overwrites secret bytes in a way the optimiser keeps.
void Wipe(unsigned char* p, int n) {
    // Volatile writes count as observable, so they stay even though nothing reads the buffer
    // afterwards.
    volatile unsigned char* v = p;
    for (int i = 0; i < n; ++i)
        v[i] = 0;
}

QEL::Win32::SYSTEMTIME LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r fills our own struct, where localtime would share one between threads.
    localtime_r(&seconds, &local);
    QEL::Win32::SYSTEMTIME time;
    // tm counts years from 1900 and months from 0, SYSTEMTIME from 0 and 1: 125 becomes 2025, and
    // 0 becomes January as 1.
    time.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    time.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    time.wDay = static_cast<std::uint16_t>(local.tm_mday);
    time.wHour = static_cast<std::uint16_t>(local.tm_hour);
    time.wMinute = static_cast<std::uint16_t>(local.tm_min);
    time.wSecond = static_cast<std::uint16_t>(local.tm_sec);
    // Taken from the same instant as the seconds, so the two cannot disagree around a second's
    // turn.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    time.wMilliseconds = static_cast<std::uint16_t>(ms % 1000);
    return time;
}

// A reply with param1 1 and param2 0 in the codec the client answers in.
CVtltMessage* Acknowledge(CVtltMessage& request, int codec, int contentLength) {
    // The reply may be the request itself rebuilt in place, so callers must read what they need
    // from the request before this call.
    CVtltMessage* reply = request.GetReply(contentLength);
    if (reply == nullptr)
        return nullptr;
    reply->SetParam1(1);
    reply->SetParam2(0);
    reply->SetCodecType(codec);
    return reply;
}

} // namespace

CVtltParser::~CVtltParser() = default;

// The size checks here are the only ones: the handlers index into the content without looking at
// its length again.
CVtltMessage* CVtltParser::Parse(CVtltMessage* message) {
    if (message == nullptr)
        return nullptr;
    CVtltClient& client = *m_client;
    const int content = message->GetContentLength();
    const unsigned char* bytes = message->GetContent();
    switch (message->GetCommand()) {
        case Command::kChallenge:
            return content == 8 ? OnChallenge(*message) : nullptr;
        case Command::kSessionKey:
            return content == 24 ? OnSessionKey(*message) : nullptr;
        case Command::kHeartbeat:
            return content == 0 ? OnHeartbeat(*message) : nullptr;
        case Command::kFlag:
            if (content == kFlagContent)
                OnFlag(*message);
            return nullptr;
        case Command::kConfig:
            if (content == _System_Config::kSize) {
                // The cast needs no alignment, because the device blocks are plain byte arrays.
                client.SetConfig(reinterpret_cast<const _System_Config*>(bytes));
                client.GetNotifier().OnGetConfig(&client);
                client.RequestSetup();
            }
            return nullptr;
        case Command::kSetup:
            if (content == _SysSetup::kSize) {
                // Only the first setup is stored and announced; a later one still asks for the
                // stream, which restarts it without touching the stored block.
                if (client.GetSetup() == nullptr) {
                    client.SetSetup(reinterpret_cast<const _SysSetup*>(bytes));
                    client.GetNotifier().OnGetSetup(&client);
                }
                client.RequestRealtime();
            }
            return nullptr;
        case Command::kRealtime:
            // Longer content is accepted if it is even: 106 and 108 pass, 107 and 104 do not.
            if (content >= VtltRealtimeData::kSize && content % 2 == 0)
                OnRealtime(*message);
            return nullptr;
        case Command::kUpdateSetupAnswer:
            if (content == _SysSetup::kSize) {
                // A refused update leaves the stored setup alone, but the owner is told in both
                // cases.
                const bool accepted = message->GetParam1() == 1;
                if (accepted)
                    client.SetSetup(reinterpret_cast<const _SysSetup*>(bytes));
                client.GetNotifier().OnSetSetup(&client, accepted ? 1 : 0);
            }
            return nullptr;
        case Command::kStandbyAnswer:
            if (content == 0) {
                // Param2 is the run state, the inverse of our standby flag: 0 stores standby 1.
                // Unless param1 is 1 the flag keeps its value, and the owner still gets the
                // message.
                if (message->GetParam1() == 1)
                    client.SetStandby(message->GetParam2() == 0 ? 1 : 0);
                client.GetNotifier().OnStandby(&client, message->GetParam2());
            }
            return nullptr;
        case Command::kStateAnswer:
            if (content == 0) {
                const int state = message->GetParam1();
                client.SetStandby(state == 0 ? 1 : 0);
                client.GetNotifier().OnGetState(&client, state);
                // A late answer to a repeated request must not run the sequence twice.
                if (client.IsReady() == 0) {
                    client.RequestFlag();
                    // Ready means the state is known and the chain has begun, not that the blocks
                    // have arrived. It also ends the state requests in OnHeartbeat.
                    client.SetReady(1);
                }
            }
            return nullptr;
        default:
            return nullptr;
    }
}

// Content is two big-endian 32-bit numbers: 00 00 01 02 reads as 258. The answer pair goes back in
// the same form.
CVtltMessage* CVtltParser::OnChallenge(CVtltMessage& message) {
    const std::uint32_t first = BigEndian32(message.GetContent());
    const std::uint32_t second = BigEndian32(message.GetContent() + 4);
    const auto answer = m_client->GetChallenge().Answer(first, second);
    // Both numbers were read above because this call may reuse the message's buffer.
    CVtltMessage* reply = Acknowledge(message, m_client->GetReplyCodec(message.GetCodecType()), 8);
    if (reply == nullptr)
        return nullptr;
    unsigned char numbers[8];
    PutBigEndian32(numbers, answer.first);
    PutBigEndian32(numbers + 4, answer.second);
    reply->WriteBytes(numbers, 8);
    return reply;
}

CVtltMessage* CVtltParser::OnSessionKey(CVtltMessage& message) {
    // Only a frame that came marked 1, read with our public key, can carry a
    // key: a device without the private half is no ventilator of ours.
    auto* content = const_cast<unsigned char*>(message.GetContent());
    // The codec is checked before any byte of the key is used, and a refused key is wiped from the
    // message as well.
    if (message.GetCodecType() != CVtltClient::kCodecPublicRSA) {
        m_client->RefuseKey(message.GetCodecType() == CVtltClient::kCodecPlain
                                ? "it came in a plain frame"
                                : "it came in a Triple-DES frame");
        Wipe(content, 24);
        return nullptr;
    }
    char key[25];
    std::memcpy(key, content, 24);
    key[24] = '\0';
    Wipe(content, 24);
    // The key is handed on as zero-terminated text, so a zero among the 24 bytes would cut it
    // short.
    if (std::memchr(key, '\0', 24) != nullptr)
        m_client->RefuseKey("it holds a zero byte");
    else
        m_client->SetCommKey(key);
    Wipe(reinterpret_cast<unsigned char*>(key), 25);
    // With no key held there is no acknowledgement, and the client stays out of the ready
    // sequence.
    if (!m_client->HasCommKey())
        return nullptr;
    // The key arrived under RSA, but its acknowledgement already goes out under Triple-DES.
    return Acknowledge(message, CVtltClient::kCodecTripleDES, 0);
}

CVtltMessage* CVtltParser::OnHeartbeat(CVtltMessage& message) {
    // Asked again on every heartbeat until the answer came: one lost answer
    // must not stall the connection.
    if (m_client->HasCommKey() && !m_client->IsReady())
        m_client->RequestState();
    m_client->GetNotifier().OnGetHeartbeat(m_client);
    return Acknowledge(message, m_client->GetReplyCodec(message.GetCodecType()), 0);
}

void CVtltParser::OnFlag(const CVtltMessage& message) {
    const unsigned char* bytes = message.GetContent();
    m_client->SetFlag(reinterpret_cast<const _SysFlag*>(bytes));
    // Zero-filled and one longer than the field, so a serial using all 24 characters still ends in
    // a zero.
    wchar_t serial[_SysFlag::kSerialLength + 1] = {};
    for (int i = 0; i < _SysFlag::kSerialLength; ++i) {
        const unsigned char c = bytes[_SysFlag::kSerialOffset + i];
        if (c == 0)
            break;
        // Bytes outside printable ASCII become '?', so 0xC4 cannot turn into an odd wide
        // character.
        serial[i] = (c >= 0x20 && c < 0x7F) ? static_cast<wchar_t>(c) : L'?';
    }
    m_client->SetSerail(serial);
    const unsigned char* v = bytes + kFileVersionOffset;
    // Little-endian, unlike the challenge numbers: A3 02 00 00 gives 0x2A3.
    m_client->SetFileVersion(static_cast<std::uint32_t>(v[0]) | (static_cast<std::uint32_t>(v[1]) << 8) |
                             (static_cast<std::uint32_t>(v[2]) << 16) |
                             (static_cast<std::uint32_t>(v[3]) << 24));
    // Flag, serial and version are stored before the owner is told, so it can read them on
    // receipt.
    m_client->GetNotifier().OnGetFlag(m_client);
    m_client->RequestConfig();
}

void CVtltParser::OnRealtime(const CVtltMessage& message) {
    CCommBuffer<CQelRealtime>* pool = CCommBuffer<CQelRealtime>::GetInstance();
    CQelRealtime* record = pool->GetBuffer();
    // Without a free record this frame is dropped; the stream itself goes on.
    if (record == nullptr)
        return;
    record->client = m_client;
    record->receiveTime = LocalNow();
    // Copies the first 106 bytes only; whatever a longer frame adds is left out.
    std::memcpy(&record->data, message.GetContent(), VtltRealtimeData::kSize);
    // Nobody to take it: it goes straight back to the pool.
    if (!m_client->GetNotifier().OnGetRealtime(record, message.GetParam2()))
        pool->ReleaseBuffer(record);
}

} // namespace QEL::Comm::Vtlt
