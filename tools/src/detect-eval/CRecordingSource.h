#pragma once
// A recording folder of the recording store as a night source.

#include "tools/src/detect-eval/CNightSource.h"

#include <filesystem>
#include <memory>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::Tools::DetectEval {

class CRecordingSource : public CNightSource {
public:
    CRecordingSource();
    ~CRecordingSource() override;

    // 0 when the folder holds no readable recording.
    int Open(const std::filesystem::path& folder);

    unsigned int DeviceType() const override { return m_deviceType; }
    // The device date and time of the first stored second (an OLE date); 0 before Open.
    double DeviceStart() const { return m_deviceStart; }
    const std::vector<SourceChannel>& Channels() const override { return m_channels; }
    const std::vector<int>& DeviceTimes() const override { return m_times; }
    bool Read(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out) override;

private:
    std::unique_ptr<QEL::VY7::Buffer::CKXBuffer> m_buffer;
    unsigned int m_deviceType = 0;
    double m_deviceStart = 0.0;
    std::vector<SourceChannel> m_channels;
    std::vector<int> m_times;
};

} // namespace QEL::Tools::DetectEval
