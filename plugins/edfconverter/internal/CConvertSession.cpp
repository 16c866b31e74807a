/*
 * Holds one recording open, lists its channels and converts chosen ones to EDF+. SetPath must
 * succeed first: it opens the recording and fills the channel list that GetAllChnInfo copies out
 * and Go marks. Go turns the marks into signals through ChosenSignals and passes them with a
 * timeline to CEdfRecordingWriter.
 */
#include "plugins/edfconverter/internal/CConvertSession.h"

#include "buffer/CKXBuffer.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstring>

namespace QEL::VY7::EDF {

using QEL::VY7::Buffer::CKXBuffer;
namespace fs = std::filesystem;

CConvertSession::CConvertSession() : m_recording(std::make_unique<CKXBuffer>(3600, 0, 0)) {}

// Defined here because the header only forward-declares CKXBuffer, and unique_ptr needs the
// complete type to delete it.
CConvertSession::~CConvertSession() = default;

bool CConvertSession::SetPath(const fs::path& recordingFolder, const fs::path& edfPath) {
    m_folder = recordingFolder;
    m_edfPath = edfPath;
    if (m_open == 0) {
        if (m_folder.empty() || !m_recording->Open(m_folder, CKXBuffer::kModeRead, nullptr, 0)) {
            QEL_LOG_ERROR("EDF converter: %s cannot be opened as a recording", m_folder.c_str());
            // m_open stays 0 after a failure, so a later SetPath tries to open again.
            m_recording->Close();
            return false;
        }
        m_open = 1;
    }
    m_channels.clear();
    for (const QEL::VY7::Buffer::FileDataHead& head :
         CEdfRecordingWriter::ChannelHeads(*m_recording, {32}, m_deviceType))
        m_channels.push_back({head, 0});
    return true;
}

// Rebuilds m_infos on each call, which invalidates the array returned before.
EDF_ConvertChnInfo* CConvertSession::GetAllChnInfo(int& count) {
    count = 0;
    m_infos.clear();
    if (m_open == 0 || m_channels.empty())
        return nullptr;
    for (const ChnExInfo& c : m_channels) {
        EDF_ConvertChnInfo info{};
        info.code = static_cast<int>(c.head.dataID);
        info.rate = c.head.frequency;
        // Copies the full field width, so a label that fills all 32 bytes arrives without a
        // terminating NUL.
        std::memcpy(info.label, c.head.label, sizeof(info.label));
        std::memcpy(info.unit, c.head.unit, sizeof(info.unit));
        m_infos.push_back(info);
    }
    count = static_cast<int>(m_infos.size());
    return m_infos.data();
}

// Signals follow the order of m_channels, not that of the request. Both the parameters and the
// transform of a signal come from the same factor.
std::vector<ExportSignal> CConvertSession::ChosenSignals() const {
    const auto deviceType = static_cast<std::uint32_t>(m_deviceType);
    std::vector<ExportSignal> signals;
    for (const ChnExInfo& c : m_channels)
        if (c.selected != 0)
            signals.push_back(CEdfRecordingWriter::SignalOf(deviceType, c.head, [&](ExportSignal& s) {
                const double factor = CEdfSignalRules::ChannelFactor(c.head);
                s.para = CEdfSignalRules::ConverterPara(c.head.dataID, c.head.frequency, factor);
                s.transform = CEdfSignalRules::ConverterTransform(deviceType, c.head.frequency, factor);
            }));
    return signals;
}

bool CConvertSession::Go(const int* codes, int count) {
    if (codes == nullptr || count <= 0 || m_open == 0)
        return false;
    // Each conversion writes exactly the channels of its own request.
    for (ChnExInfo& c : m_channels)
        c.selected = 0;
    // Unknown codes are skipped and a repeated code marks the same channel again: {6, 6, 999}
    // selects channel 6 once.
    for (int i = 0; i < count; ++i) {
        auto it = std::find_if(m_channels.begin(), m_channels.end(), [&](const ChnExInfo& c) {
            return static_cast<int>(c.head.dataID) == codes[i];
        });
        if (it != m_channels.end())
            it->selected = 1;
    }
    const std::vector<ExportSignal> signals = ChosenSignals();
    if (signals.empty() || m_edfPath.empty()) {
        QEL_LOG_WARN("EDF converter: no listed channel is in the recording");
        return false;
    }
    const CEdfTimeline timeline = CEdfRecordingWriter::TimelineOf(*m_recording, 0);
    const int total = timeline.TotalSeconds();
    const EdfWriteResult result =
        CEdfRecordingWriter::Write(*m_recording, signals, timeline, m_edfPath, [&](int block) {
            // The block index starts at 0, so a 600-second recording reports 0, 60 and so on up to
            // 540, never 600. The callback returns nothing and so cannot ask for a stop.
            if (m_callback != nullptr)
                m_callback(CEdfTimeline::kBlockSeconds * block, total);
            return true;
        });
    return result == EdfWriteResult::Written;
}

} // namespace QEL::VY7::EDF
