/*
 * Turns the PC's bytes into requests and answers each known one, and turns the passing of time
 * into 4 ms ticks that sample data frames. Replies and data go into the same queue, so they leave
 * in the order they arose. Two flags steer the data: one says that the clock runs, which stays so
 * once set, the other that frames are really sent. Counters move on with every tick, sent or not,
 * and select the samples, which come from a recording folder if one is configured and are
 * synthetic otherwise.
 */
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "tools/src/vy7-recorder/CRecordingSource.h"
#include "tools/src/vy7-recorder/CSyntheticSignals.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace QEL::Tools::Vy7Sim {

namespace {

// In ticks of 4 ms: 5 are 20 ms (50 Hz), 250 are one second.
constexpr std::uint64_t kTicksPerSlow = 5;
constexpr std::uint64_t kTicksPerSecond = 250;
// Channel codes in the order of their places in the 50 Hz frame; used to look up a folder's
// samples, while synthetic ones go by place.
constexpr std::uint16_t kSlowChannels[7] = {6, 18, 7, 8, 12, 26, 27};

// Low byte first: 0x1234 becomes 34 12. Higher bits are dropped.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// A 50 Hz sample is unsigned with its zero at 32768.
std::uint32_t Unsigned16(std::int32_t raw) {
    // 0 becomes 32768; -40000 is held at 0 and 40000 at 65535 instead of wrapping round.
    return static_cast<std::uint32_t>(std::clamp(raw + 32768, 0, 65535));
}

// Pads with zero bytes or cuts to the length; a text that fills it has no terminator.
std::vector<std::uint8_t> Text(const std::string& text, size_t length) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.resize(length, 0);
    return out;
}

bool IsGuidText(const std::string& text) {
    if (text.size() != CRecorderSimulator::kGuidLength)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Digits of either case pass.
        if (dash ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    return true;
}

} // namespace

std::string CRecorderSimulator::NewGuid() {
    // The suite's own GUIDs, without their braces, as a recorder reports one.
    const std::string braced = Util::CGUIDGenerator::GeneratorGUID();
    // Any length other than the GUID plus two braces gives an empty text.
    return braced.size() == kGuidLength + 2 ? braced.substr(1, kGuidLength) : std::string();
}

CRecorderSimulator::CRecorderSimulator(SimConfig config)
    : m_config(std::move(config)), m_guid(m_config.guid.empty() ? NewGuid() : m_config.guid) {
    m_streaming = m_config.streamingAtConnect;
    // When streaming from the start, the time origin stays at stream time 0.
    m_sampling = m_streaming;
    m_state = m_config.recordingAtConnect ? kStateRecording : kStateReady;
}

void CRecorderSimulator::DropLink() {
    m_streaming = false;
    // A fresh codec forgets a half-received request, which would otherwise run into the first
    // bytes of the next link. State, patient, GUID and the running clock are kept.
    m_codec = CSimFrameCodec();
    m_frames.clear();
}

void CRecorderSimulator::NewLink() {
    m_codec = CSimFrameCodec();
    m_frames.clear();
    m_streaming = false;
    if (m_config.streamingAtConnect)
        StartStreaming();
}

// The first start sets the recorder's time origin; a later one only sends
// again what the running clock samples from now on.
void CRecorderSimulator::StartStreaming() {
    m_streaming = true;
    // If the first start came at 5000 ms, that stays the origin: after a stop and a new start at
    // 9000 ms the ticks go on near number 1000. Setting the origin anew would replay time the
    // recorder has already passed.
    if (!m_sampling) {
        m_sampling = true;
        m_streamStartMs = m_nowMs;
        m_tick = 0;
    }
}

void CRecorderSimulator::OnReceive(const std::uint8_t* data, int length) {
    for (const SimRequest& request : m_codec.Feed(data, length))
        Handle(request);
}

void CRecorderSimulator::Reply(std::uint16_t command, std::vector<std::uint8_t> content) {
    // Without the reply bit, 0x8140 compares as request 0x0140. A state frame sent by SwitchState
    // has the same code and so gets the extra byte too.
    if ((command & 0x7FFF) == m_config.wrongLengthReply)
        content.push_back(0);
    m_frames.push_back(CSimFrameCodec::Build(command, content));
}

// Status 1 accepts a command, 0 refuses it.
void CRecorderSimulator::ReplyStatus(std::uint16_t command, std::uint8_t status) {
    Reply(command, {status});
}

// The command's reply first, then the new state, only when it changed.
void CRecorderSimulator::SwitchState(std::uint16_t reply, std::uint8_t state) {
    ReplyStatus(reply, 1);
    if (state == m_state)
        return;
    m_state = state;
    // Uses the code of the reply to 0x0140, so the PC reads an announced state like a requested
    // one.
    Reply(0x8140, {m_state});
}

void CRecorderSimulator::Handle(const SimRequest& request) {
    // Unknown requests are logged as well, though they get no reply.
    m_requestLog.push_back(request.command);
    // A reply carries the request's code with the top bit set: 0x0140 is answered as 0x8140.
    const std::uint16_t reply = static_cast<std::uint16_t>(request.command | 0x8000);
    switch (request.command) {
        case 0x0140:
            Reply(reply, {m_state});
            break;
        case 0x0111:
            Reply(reply, {0, 0, static_cast<std::uint8_t>(m_config.modelIndex), 0});
            break;
        case 0x0143:
            Reply(reply, Text(m_config.serialNumber, m_config.serialNumber.size()));
            break;
        case 0x014B:
            Reply(reply, Text(m_guid, kGuidLength));
            break;
        case 0x0112:
            Reply(reply, Text(m_config.softwareVersion, m_config.softwareVersion.size()));
            break;
        case 0x0141: {
            std::vector<std::uint8_t> content;
            // Six bytes: 42 goes out as 2A 00, then 123456 as 40 E2 01 00.
            PutU16(content, static_cast<std::uint32_t>(m_config.usageCount));
            PutU32(content, static_cast<std::uint32_t>(m_config.usageTime));
            Reply(reply, content);
            break;
        }
        case 0x014A:
            Reply(reply, std::vector<std::uint8_t>(136, 0x11));
            break;
        case 0x014C:
            Reply(reply, std::vector<std::uint8_t>(64, 0x22));
            break;
        case 0x014D:
            Reply(reply, {static_cast<std::uint8_t>(m_config.batteryType)});
            break;
        case 0x0150: {
            std::vector<std::uint8_t> block(kPatientBlockSize, 0);
            block[0] = m_config.patientEmpty ? 0xFF : 0x01;
            // A registered patient takes precedence over the configured empty or filled block.
            Reply(reply, m_patient.empty() ? block : m_patient);
            break;
        }
        case 0x0246: {
            // The night's patient, kept as the recorder keeps it on its card.
            if (request.content.size() != kPatientBlockSize) {
                ReplyStatus(reply, 0);
                break;
            }
            m_patient = request.content;
            const auto* guid = reinterpret_cast<const char*>(m_patient.data() + kPatientGuidOffset);
            // The field may use all its characters without a terminator, so the search for one is
            // bounded.
            const std::string text(guid, strnlen(guid, kGuidLength));
            // A block without a well-formed GUID is still kept and accepted; only the reported
            // GUID stays as it was.
            if (IsGuidText(text))
                m_guid = text;
            ReplyStatus(reply, 1);
            break;
        }
        case 0x014E: {
            std::vector<std::uint8_t> content;
            // A played folder brings its own scale: every group it holds gets
            // the factor its heads were written with.
            for (int i = 0; i < 13; ++i) {
                // Entry 6 is the configured EEG factor; the others differ by place, entry 2 being
                // 1.25, so a mix-up of entries shows.
                float factor = i == 6 ? m_config.eegFactor : 1.0f + static_cast<float>(i) / 8.0f;
                const double folderFactor = m_config.recording ? m_config.recording->GroupFactor(i) : 0.0;
                if (folderFactor > 0.0)
                    factor = static_cast<float>(folderFactor);
                std::uint32_t bits = 0;
                // Sends the float's bit pattern, not a converted number: 1.0 is 0x3F800000 and
                // goes out as 00 00 80 3F.
                std::memcpy(&bits, &factor, sizeof(bits));
                PutU32(content, bits);
            }
            Reply(reply, content);
            break;
        }
        case 0x0148: {
            std::vector<std::uint8_t> content;
            for (std::uint16_t code : m_config.channels)
                PutU16(content, code);
            Reply(reply, content);
            break;
        }
        case 0x0240:
        case 0x0242:
        case 0x0345:
        case 0x0346:
            // These four are only acknowledged; they change nothing here.
            ReplyStatus(reply, 1);
            break;
        case 0x0342:
            SwitchState(reply, kStateRecording);
            break;
        case 0x0341:
            SwitchState(reply, kStateReady);
            break;
        case 0x0343:
            // With 2, the first two starts get status 0 and the third works. The count runs over
            // the simulator's life; a new link does not reset it.
            if (m_startRefusals < m_config.refuseStartUpload) {
                ++m_startRefusals;
                ReplyStatus(reply, 0);
                break;
            }
            // A start during a running upload is accepted without effect. Data frames arise only
            // in Advance(), so the reply is queued ahead of those this start brings.
            if (!m_streaming)
                StartStreaming();
            ReplyStatus(reply, 1);
            break;
        case 0x0344:
            if (m_stopRefusals < m_config.refuseStopUpload) {
                ++m_stopRefusals;
                ReplyStatus(reply, 0);
                break;
            }
            // Sampling goes on, so a later start continues at the present time.
            m_streaming = false;
            ReplyStatus(reply, 1);
            break;
        default:
            break; // a real recorder stays silent on what it does not know
    }
}

void CRecorderSimulator::Advance(std::uint64_t streamMs) {
    // The clock never runs backwards, even if a caller passes an earlier time.
    if (streamMs > m_nowMs)
        m_nowMs = streamMs;
    if (!m_sampling)
        return;
    // Catches up on all ticks due, tick 0 at the start itself: 20 ms later six have been made. The
    // limit is checked before each tick; with maxStreamMs at 1000 the stream ends after 251 EEG
    // frames.
    while (m_streamStartMs + m_tick * kTickMs <= m_nowMs && !IsStreamDone())
        EmitTick();
}

// On a tick shared by several kinds the order is status, 50 Hz, 16-bit, 24-bit; tick 0 has every
// kind that is enabled. Each counter moves after its frame is built, because the frame uses it as
// its own number.
void CRecorderSimulator::EmitTick() {
    // Frames sampled while nothing is sent are lost to the PC; only the
    // counters and the clock move.
    if (m_tick % kTicksPerSecond == 0) {
        if (m_streaming)
            PutStatusFrame();
        ++m_statusFrames;
    }
    if (m_tick % kTicksPerSlow == 0) {
        if (m_streaming)
            PutSlowFrame();
        ++m_slowFrames;
        if (m_config.send16Bit && m_config.modelIndex >= 1) {
            if (m_streaming) {
                std::vector<std::uint8_t> values;
                for (int i = 0; i < 80; ++i)
                    PutU16(values, CSyntheticSignals::Eeg16(i, m_eeg16Frames));
                m_frames.push_back(CSimFrameCodec::Build(0xBF40, values));
            }
            ++m_eeg16Frames;
        }
    }
    if (m_streaming)
        PutEegFrame();
    // Moves without an upload too, so after two seconds of pause the PC sees the frame number jump
    // by 500.
    ++m_eegFrames;
    ++m_tick;
}

void CRecorderSimulator::PutStatusFrame() {
    const std::uint64_t second = m_config.startSecond + m_statusFrames; // the recorder's clock
    std::vector<std::uint8_t> content;
    PutU16(content, 2026);
    // The clock starts at 22:00:00. At second 7200 the sum is 86400, so the hour returns to 0 and
    // the byte that began at 9 becomes 10.
    const std::uint64_t secondOfDay = 22 * 3600 + second;
    content.push_back(3);
    content.push_back(static_cast<std::uint8_t>(9 + secondOfDay / 86400));
    content.push_back(static_cast<std::uint8_t>(secondOfDay / 3600 % 24));
    content.push_back(static_cast<std::uint8_t>(secondOfDay / 60 % 60));
    content.push_back(static_cast<std::uint8_t>(secondOfDay % 60));
    content.push_back(0);
    auto status = [&](std::uint16_t code, std::uint16_t synthetic) {
        const auto value =
            m_config.recording ? m_config.recording->Stored(code, second, 1, synthetic) : synthetic;
        // Keeps the low 16 bits, so a negative value goes out in two's complement.
        return static_cast<std::uint32_t>(value) & 0xFFFF;
    };
    PutU16(content, status(30, CSyntheticSignals::Battery(second)));
    PutU16(content, status(21, CSyntheticSignals::SpO2(second)));
    PutU16(content, status(31, CSyntheticSignals::Pulse(second)));
    PutU16(content, status(19, CSyntheticSignals::Position(second)));
    PutU16(content, status(16, 0));
    m_frames.push_back(CSimFrameCodec::Build(0xBF44, content));
    // Follows each status frame, thus once per second.
    if (m_config.sendOther)
        m_frames.push_back(CSimFrameCodec::Build(0xBF41, std::vector<std::uint8_t>(88, 0x33)));
}

void CRecorderSimulator::PutSlowFrame() {
    // The sample index includes the starting second, the number in the frame does not: with
    // startSecond 10 the first frame has number 0 but sample 500.
    const std::uint64_t index = m_config.startSecond * 50 + m_slowFrames;
    std::vector<std::uint8_t> content;
    // The number wraps to 0 after 65535, at 50 frames per second after about 22 minutes.
    PutU16(content, static_cast<std::uint32_t>(m_slowFrames & 0xFFFF));
    for (int position = 0; position < 7; ++position)
        PutU16(content, m_config.recording
                            ? Unsigned16(m_config.recording->Raw(kSlowChannels[position], index, 50, 0))
                            : CSyntheticSignals::Slow50(position, index));
    m_frames.push_back(CSimFrameCodec::Build(0xBF43, content));
}

void CRecorderSimulator::PutEegFrame() {
    const std::uint64_t index = m_config.startSecond * kTicksPerSecond + m_eegFrames;
    std::vector<std::uint8_t> content;
    // Wraps like the 50 Hz number, but after about 262 seconds.
    PutU16(content, static_cast<std::uint32_t>(m_eegFrames & 0xFFFF));
    for (int position = 0; position < 16; ++position) {
        std::int32_t sample = CSyntheticSignals::Eeg24(position, index);
        // A folder is read by the channel code announced for this place, so frames match the reply
        // to 0x0148.
        if (m_config.recording)
            sample = m_config.recording->Raw(m_config.channels[static_cast<size_t>(position)], index, 250, 0);
        // Signed 24 bits, two's complement: the receiver moves it to 0 at 2^23.
        const std::uint32_t value = static_cast<std::uint32_t>(std::clamp(sample, -8388608, 8388607));
        // Three bytes, low one first: -1 is FF FF FF and the lowest value, -8388608, is 00 00 80.
        content.push_back(static_cast<std::uint8_t>(value & 0xFF));
        content.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
        content.push_back(static_cast<std::uint8_t>((value >> 16) & 0xFF));
    }
    m_frames.push_back(CSimFrameCodec::Build(0xBF42, content));
}

// Appends behind whatever `out` already holds and leaves the simulator's queue empty.
void CRecorderSimulator::TakeFrames(std::deque<std::vector<std::uint8_t>>& out) {
    while (!m_frames.empty()) {
        out.push_back(std::move(m_frames.front()));
        m_frames.pop_front();
    }
}

} // namespace QEL::Tools::Vy7Sim
