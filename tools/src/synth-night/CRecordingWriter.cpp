#include "tools/src/synth-night/CRecordingWriter.h"

#include "buffer/CKXBuffer.h"

#include <system_error>

namespace QEL::Tools::SynthNight {

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

CRecordingWriter::CRecordingWriter() = default;

CRecordingWriter::~CRecordingWriter() {
    Close();
}

int CRecordingWriter::Open(const std::filesystem::path& folder, const std::vector<SynthChannel>& channels,
                           const SynthOptions& options) {
    Close();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return 0;
    const QEL::VY7::Buffer::_DateTime start{static_cast<std::uint16_t>(options.startYear),
                                            static_cast<std::uint8_t>(options.startMonth),
                                            static_cast<std::uint8_t>(options.startDay),
                                            static_cast<std::uint8_t>(options.startHour),
                                            static_cast<std::uint8_t>(options.startMinute),
                                            0,
                                            0};
    std::vector<FileDataHead> heads;
    m_codes.clear();
    for (const SynthChannel& c : channels) {
        FileDataHead h;
        h.version = 2;
        h.timeKind = 3;
        h.createTime = start;
        h.deviceType = static_cast<std::int32_t>(options.deviceType);
        h.dataID = c.code;
        h.frequency = static_cast<std::uint16_t>(c.rateHz);
        h.bytesPerSample = 2;
        // As a live recording writes them: K is convertCoef times zoom.
        h.zoom = c.zoom;
        h.convertCoef = c.k / c.zoom;
        h.SetLabel(c.name);
        h.SetUnit(c.unit);
        h.SetDeviceId("SYNTH");
        h.digitalMax = 65535;
        h.digitalMin = 0;
        const int base = c.IsLevelChannel() ? 0 : c.baseValue;
        h.physicalMax = static_cast<std::int32_t>((65535 - base) * c.k);
        h.physicalMin = static_cast<std::int32_t>(-base * c.k);
        h.highPass = c.highPassHz > 0 ? c.highPassHz : 0.0;
        h.lowPass = c.lowPassHz > 0 ? c.lowPassHz : 0.0;
        h.deviceStartTime = start;
        h.localStartTime = start;
        heads.push_back(h);
        m_codes.push_back(c.code);
    }
    m_folder = folder;
    m_seconds = 0;
    m_buffer = std::make_unique<CKXBuffer>(0, 60, 0);
    if (heads.empty() ||
        !m_buffer->Open(folder, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size()))) {
        m_buffer.reset();
        return 0;
    }
    return 1;
}

int CRecordingWriter::WriteSecond(int second, const std::vector<std::vector<std::uint16_t>>& samples) {
    if (!m_buffer || samples.size() != m_codes.size())
        return 0;
    m_buffer->WriteTime(second, static_cast<std::int64_t>(second) * 1000);
    for (std::size_t c = 0; c < m_codes.size(); ++c) {
        // Samples are stored little-endian, whatever the host.
        m_bytes.resize(samples[c].size() * 2);
        for (std::size_t i = 0; i < samples[c].size(); ++i) {
            m_bytes[2 * i] = static_cast<unsigned char>(samples[c][i] & 0xFF);
            m_bytes[2 * i + 1] = static_cast<unsigned char>(samples[c][i] >> 8);
        }
        if (!m_buffer->WriteData(m_codes[c], m_bytes.data(), static_cast<int>(m_bytes.size())))
            return 0;
    }
    m_seconds = second + 1;
    return 1;
}

int CRecordingWriter::Close() {
    if (!m_buffer)
        return 1;
    m_buffer->Close();
    m_buffer.reset();
    // The store reports no failure of its last flush: read the folder back.
    CKXBuffer check(0, 0, 0);
    if (!check.Open(m_folder, CKXBuffer::kModeRead, nullptr, 0))
        return 0;
    int seconds = 0;
    const bool complete = check.GetDeviceTime(seconds) != nullptr && seconds == m_seconds;
    check.Close();
    return complete ? 1 : 0;
}

} // namespace QEL::Tools::SynthNight
