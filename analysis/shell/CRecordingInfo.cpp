#include "analysis/shell/CRecordingInfo.h"

#include "buffer/CKXBuffer.h"

#include <algorithm>
#include <system_error>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using QEL::VY7::Buffer::CKXBuffer;

CRecordingInfo CRecordingInfo::Read(const fs::path& folder, int readCacheSeconds) {
    CRecordingInfo info;
    std::error_code error;
    // Opening makes a missing folder; a look must not.
    if (folder.empty() || !fs::is_directory(folder, error))
        return info;
    CKXBuffer recording(readCacheSeconds, 1, 0);
    if (!recording.Open(folder, CKXBuffer::kModeRead, nullptr, 0))
        return info;
    info.m_open = true;
    int count = 0;
    // Entries of the channel list carry the rate in their high 16 bits.
    const std::uint32_t* entries = recording.GetChannelConfig(count);
    for (int i = 0; entries && i < count; ++i) {
        const std::uint32_t code = entries[i] & CKXBuffer::kMaxChannelCode;
        if (recording.HasChannel(code))
            info.m_channels.insert(code);
    }
    // The index holds device milliseconds from the start: the end minus the
    // start, in whole milliseconds rather than through OLE day fractions.
    int seconds = 0;
    const int* deviceMs = recording.GetDeviceTime(seconds);
    const int lastMs = deviceMs && seconds > 0 ? deviceMs[seconds - 1] : 0;
    info.m_durationSeconds = std::max(lastMs / 1000 + 1, 0);
    for (const CKXBuffer::ShortFile& file : recording.GetShortFiles())
        info.m_shortFiles.push_back(CKXBuffer::DescribeShortFile(file));
    recording.Close();
    return info;
}

} // namespace QEL::VY7::Analysis
