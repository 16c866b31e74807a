#include "tools/src/detect-eval/CRecordingSource.h"

#include "buffer/CKXBuffer.h"

namespace QEL::Tools::DetectEval {

using QEL::VY7::Buffer::CKXBuffer;

CRecordingSource::CRecordingSource() = default;
CRecordingSource::~CRecordingSource() = default;

int CRecordingSource::Open(const std::filesystem::path& folder) {
    // A read must fit the channel's read cache: one-hour blocks plus the read-ahead.
    m_buffer = std::make_unique<CKXBuffer>(3600 + 60, 0, 0);
    if (!m_buffer->Open(folder, CKXBuffer::kModeRead, nullptr, 0)) {
        m_buffer.reset();
        return 0;
    }
    int count = 0;
    const std::uint32_t* codes = m_buffer->GetChannelConfig(count);
    m_channels.clear();
    for (int i = 0; codes != nullptr && i < count; ++i) {
        // Each entry holds the rate in its high half and the channel code in its low half.
        const std::uint32_t code = codes[i] & 0xFFFF;
        const int bytes = m_buffer->GetChannelDataBytesPerSecond(code);
        const auto* head = m_buffer->GetChannelFileHead(code);
        if (bytes >= 2) {
            SourceChannel channel{code, bytes / 2, head != nullptr ? head->GetLabel() : std::string()};
            if (head != nullptr) {
                // An EDF import's head counts steps per unit: read by its own meaning.
                const double step = head->PhysicalStep();
                channel.stepValue = step != 0.0 ? step : 1.0;
                channel.zoom = head->zoom >= 1.0 ? head->zoom : 1.0;
                channel.afterDcRemoval = head->IsAfterDcRemoval();
            }
            m_channels.push_back(channel);
        }
        if (head != nullptr && m_deviceType == 0) {
            m_deviceType = static_cast<unsigned int>(head->deviceType);
        }
    }
    m_deviceStart = m_buffer->GetDeviceStartTime();
    int seconds = 0;
    const int* times = m_buffer->GetDeviceTime(seconds);
    m_times.assign(times, times + (times != nullptr ? seconds : 0));
    return m_channels.empty() || m_times.empty() ? 0 : 1;
}

bool CRecordingSource::Read(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out) {
    out.clear();
    if (!m_buffer) {
        return false;
    }
    int count = 0;
    const std::uint16_t* samples = m_buffer->GetData(code, fromMs, toMs, count);
    if (samples == nullptr || count <= 0) {
        return false;
    }
    out.assign(samples, samples + count);
    return true;
}

} // namespace QEL::Tools::DetectEval
