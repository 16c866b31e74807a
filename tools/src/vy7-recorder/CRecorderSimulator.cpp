#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include "tools/src/vy7-recorder/CRecordingSource.h"
#include "tools/src/vy7-recorder/CSyntheticSignals.h"

#include <cstring>
#include <utility>

namespace QEL::Tools::Vy7Sim {

namespace {

constexpr std::uint64_t kTicksPerSlow = 5;
constexpr std::uint64_t kTicksPerSecond = 250;
constexpr std::uint16_t kSlowChannels[7] = {6, 18, 7, 8, 12, 26, 27};

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

std::vector<std::uint8_t> Text(const std::string& text, size_t length) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.resize(length, 0);
    return out;
}

} // namespace

CRecorderSimulator::CRecorderSimulator(SimConfig config) : m_config(std::move(config)) {
    m_streaming = m_config.streamingAtConnect;
}

void CRecorderSimulator::DropLink() {
    m_streaming = false;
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

// The stream (re)starts now; the frame counters go on where they were.
void CRecorderSimulator::StartStreaming() {
    m_streaming = true;
    m_streamStartMs = m_nowMs;
    m_tick = 0;
}

void CRecorderSimulator::OnReceive(const std::uint8_t* data, int length) {
    for (const SimRequest& request : m_codec.Feed(data, length))
        Handle(request);
}

void CRecorderSimulator::Reply(std::uint16_t command, std::vector<std::uint8_t> content) {
    if ((command & 0x7FFF) == m_config.wrongLengthReply)
        content.push_back(0);
    m_frames.push_back(CSimFrameCodec::Build(command, content));
}

void CRecorderSimulator::ReplyStatus(std::uint16_t command, std::uint8_t status) {
    Reply(command, {status});
}

void CRecorderSimulator::Handle(const SimRequest& request) {
    m_requestLog.push_back(request.command);
    const std::uint16_t reply = static_cast<std::uint16_t>(request.command | 0x8000);
    switch (request.command) {
        case 0x0140:
            Reply(reply, {static_cast<std::uint8_t>(m_streaming ? 3 : 2)});
            break;
        case 0x0111:
            Reply(reply, {0, 0, static_cast<std::uint8_t>(m_config.modelIndex), 0});
            break;
        case 0x0143:
            Reply(reply, Text(m_config.serialNumber, m_config.serialNumber.size()));
            break;
        case 0x014B:
            Reply(reply, Text(m_config.guid, 36));
            break;
        case 0x0112:
            Reply(reply, Text(m_config.softwareVersion, m_config.softwareVersion.size()));
            break;
        case 0x0141: {
            std::vector<std::uint8_t> content;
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
            std::vector<std::uint8_t> block(512, 0);
            block[0] = m_config.patientEmpty ? 0xFF : 0x01;
            Reply(reply, block);
            break;
        }
        case 0x014E: {
            std::vector<std::uint8_t> content;
            for (int i = 0; i < 13; ++i) {
                const float factor = i == 6 ? m_config.eegFactor : 1.0f + static_cast<float>(i) / 8.0f;
                std::uint32_t bits = 0;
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
        case 0x0246:
        case 0x0341:
        case 0x0342:
        case 0x0345:
        case 0x0346:
            ReplyStatus(reply, 1);
            break;
        case 0x0343:
            if (m_startRefusals < m_config.refuseStartUpload) {
                ++m_startRefusals;
                ReplyStatus(reply, 0);
                break;
            }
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
            m_streaming = false;
            ReplyStatus(reply, 1);
            break;
        default:
            break; // a real recorder stays silent on what it does not know
    }
}

void CRecorderSimulator::Advance(std::uint64_t streamMs) {
    if (streamMs > m_nowMs)
        m_nowMs = streamMs;
    if (!m_streaming)
        return;
    while (m_streamStartMs + m_tick * kTickMs <= m_nowMs && !IsStreamDone())
        EmitTick();
}

void CRecorderSimulator::EmitTick() {
    if (m_tick % kTicksPerSecond == 0) {
        const std::uint64_t second = m_statusFrames; // seconds streamed so far, over every link
        std::vector<std::uint8_t> content;
        PutU16(content, 2026);
        const std::uint64_t secondOfDay = 22 * 3600 + second;
        content.push_back(3);
        content.push_back(static_cast<std::uint8_t>(9 + secondOfDay / 86400));
        content.push_back(static_cast<std::uint8_t>(secondOfDay / 3600 % 24));
        content.push_back(static_cast<std::uint8_t>(secondOfDay / 60 % 60));
        content.push_back(static_cast<std::uint8_t>(secondOfDay % 60));
        content.push_back(0);
        auto status = [&](std::uint16_t code, std::uint16_t synthetic) {
            const auto value =
                m_config.recording ? m_config.recording->Sample(code, second, 1, synthetic) : synthetic;
            return static_cast<std::uint32_t>(value) & 0xFFFF;
        };
        PutU16(content, status(30, CSyntheticSignals::Battery(second)));
        PutU16(content, status(21, CSyntheticSignals::SpO2(second)));
        PutU16(content, status(31, CSyntheticSignals::Pulse(second)));
        PutU16(content, status(19, CSyntheticSignals::Position(second)));
        PutU16(content, status(16, 0));
        m_frames.push_back(CSimFrameCodec::Build(0xBF44, content));
        ++m_statusFrames;
        if (m_config.sendOther)
            m_frames.push_back(CSimFrameCodec::Build(0xBF41, std::vector<std::uint8_t>(88, 0x33)));
    }
    if (m_tick % kTicksPerSlow == 0) {
        std::vector<std::uint8_t> content;
        PutU16(content, static_cast<std::uint32_t>(m_slowFrames & 0xFFFF));
        for (int position = 0; position < 7; ++position)
            PutU16(content,
                   m_config.recording
                       ? static_cast<std::uint32_t>(
                             m_config.recording->Sample(kSlowChannels[position], m_slowFrames, 50, 0) + 32768)
                       : CSyntheticSignals::Slow50(position, m_slowFrames));
        m_frames.push_back(CSimFrameCodec::Build(0xBF43, content));
        ++m_slowFrames;
        if (m_config.send16Bit && m_config.modelIndex >= 1) {
            std::vector<std::uint8_t> values;
            for (int i = 0; i < 80; ++i)
                PutU16(values, CSyntheticSignals::Eeg16(i, m_eeg16Frames));
            m_frames.push_back(CSimFrameCodec::Build(0xBF40, values));
            ++m_eeg16Frames;
        }
    }
    std::vector<std::uint8_t> content;
    PutU16(content, static_cast<std::uint32_t>(m_eegFrames & 0xFFFF));
    for (int position = 0; position < 16; ++position) {
        std::int32_t sample = CSyntheticSignals::Eeg24(position, m_eegFrames);
        if (m_config.recording)
            sample = m_config.recording->Sample(m_config.channels[static_cast<size_t>(position)], m_eegFrames,
                                                250, 0);
        const std::uint32_t value = static_cast<std::uint32_t>(sample);
        content.push_back(static_cast<std::uint8_t>(value & 0xFF));
        content.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
        content.push_back(static_cast<std::uint8_t>((value >> 16) & 0xFF));
    }
    m_frames.push_back(CSimFrameCodec::Build(0xBF42, content));
    ++m_eegFrames;
    ++m_tick;
}

void CRecorderSimulator::TakeFrames(std::deque<std::vector<std::uint8_t>>& out) {
    while (!m_frames.empty()) {
        out.push_back(std::move(m_frames.front()));
        m_frames.pop_front();
    }
}

} // namespace QEL::Tools::Vy7Sim
