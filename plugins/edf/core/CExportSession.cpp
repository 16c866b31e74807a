/*
 * Lists a recording's channels and writes the chosen ones to an EDF file. GetAllChnInfo has to run
 * first: it stores the callback, opens the recording and fills the channel list. ExportFile then
 * marks channels in that list, turns the marked ones into signals and hands them with a timeline
 * to CEdfRecordingWriter. The open recording and the list stay in the object, so several exports
 * can follow one listing. Outcomes come back as a return value and mostly through the reporter
 * too; a call without codes or a recording without offered channels returns silently.
 */
#include "plugins/edf/core/CExportSession.h"

#include "buffer/CKXBuffer.h"
#include "buffer/CRecordingLock.h"
#include "foundation/uitoolkit/CEncoding.h"
#include "platform/log/CQelLog.h"

#include <algorithm>

namespace QEL::VY7::EDF {

using QEL::Util::CEncoding;
using QEL::VY7::Buffer::CKXBuffer;
namespace fs = std::filesystem;

// The folder is just remembered here; a path that cannot be opened shows up in GetAllChnInfo.
CExportSession::CExportSession(fs::path recordingFolder)
    : m_folder(std::move(recordingFolder)), m_recording(std::make_unique<CKXBuffer>(3600, 0, 0)) {}

// Defaulted here because the header only forward-declares CKXBuffer, and unique_ptr needs the
// complete type to destroy it.
CExportSession::~CExportSession() = default;

namespace {

using QEL::VY7::Buffer::CRecordingLock;

// The record folder whose night is being recorded, at or up to two levels
// above the recording folder, with its lock's holder and why; empty when none is.
fs::path BeingRecorded(const fs::path& recordingFolder, CRecordingLock::Holder& holder, std::string& why) {
    // The recorder's recording lies in its record folder's "PC_RawData", the
    // ventilator's one level deeper; the lock is the record folder's.
    fs::path folder = recordingFolder;
    // For a/b/c the loop asks a/b/c, then a/b, then a, and returns the first folder that has a
    // holder.
    for (int level = 0; level < 3 && !folder.empty(); ++level, folder = folder.parent_path()) {
        if ((holder = CRecordingLock::HolderOf(folder, &why)) != CRecordingLock::Holder::None)
            return folder;
        // A root is its own parent, so going on would ask the same folder again.
        if (folder == folder.parent_path())
            break;
    }
    // An empty result is what the caller tests; holder is then None, from the last question asked
    // or from the caller's initial value.
    return {};
}

} // namespace

// Rebuilds the listing on each call, so the array and the wide strings handed out by an earlier
// call become invalid.
const EDF_ChannelInfo* CExportSession::GetAllChnInfo(int& count, ProgressCallBack callback, void* user) {
    // Set before any early return, so that a refusal leaves the caller with 0.
    count = 0;
    m_reporter.Set(callback, user);
    m_recording->Close();
    m_open = 0;
    m_channels.clear();
    m_infos.clear();
    m_texts.clear();
    // A night still being recorded has no settled end: it is exported once it ended.
    CRecordingLock::Holder holder = CRecordingLock::Holder::None;
    std::string why;
    if (const fs::path recordFolder = BeingRecorded(m_folder, holder, why); !recordFolder.empty()) {
        // A lock file this user cannot ask is told as such, not as a night being recorded.
        if (holder == CRecordingLock::Holder::CannotTell)
            QEL_LOG_ERROR("EDF export: %s is not exported: %s", m_folder.c_str(), why.c_str());
        else
            QEL_LOG_ERROR(
                "EDF export: %s is being recorded (%s is locked by the acquisition); it is exported "
                "once its night has ended",
                m_folder.c_str(), recordFolder.c_str());
        m_reporter.Error(kPluginCannotOpen);
        return nullptr;
    }
    if (m_folder.empty() || !m_recording->Open(m_folder, CKXBuffer::kModeRead, nullptr, 0)) {
        QEL_LOG_ERROR("EDF export: %s cannot be opened as a recording", m_folder.c_str());
        m_reporter.Error(kPluginCannotOpen);
        return nullptr;
    }
    m_open = 1;
    for (const QEL::VY7::Buffer::FileDataHead& head :
         CEdfRecordingWriter::ChannelHeads(*m_recording, {30, 32}, m_deviceType)) {
        ChnExInfo info;
        info.head = head;
        // Kept with the channel because ChosenSignals needs the same factor for both the
        // parameters and the transform.
        info.factor = CEdfSignalRules::ChannelFactor(head);
        m_channels.push_back(info);
    }
    if (m_channels.empty())
        return nullptr;
    m_texts.reserve(m_channels.size() * 2);
    for (const ChnExInfo& c : m_channels) {
        m_texts.push_back(CEncoding::UTF8ToWide(c.head.GetLabel()));
        m_texts.push_back(CEncoding::UTF8ToWide(c.head.GetUnit()));
    }
    // Channel i has its label at 2 * i and its unit at 2 * i + 1, so channel 3 uses texts 6 and 7.
    // The pointers are taken once m_texts is complete: a growing vector may move its strings,
    // which would leave c_str() dangling.
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        m_infos.push_back({static_cast<int>(m_channels[i].head.dataID), m_texts[2 * i].c_str(),
                           m_channels[i].head.frequency, m_texts[2 * i + 1].c_str()});
    count = static_cast<int>(m_infos.size());
    return m_infos.data();
}

// A code that matches no channel is ignored, and a repeated code marks the same channel again
// without further effect.
void CExportSession::Mark(int selectByList, const int* codes, int count) {
    // Each export writes exactly the channels of its own request.
    for (ChnExInfo& c : m_channels)
        c.selected = 0;
    if (selectByList == 0) {
        for (ChnExInfo& c : m_channels)
            c.selected = 1;
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto it = std::find_if(m_channels.begin(), m_channels.end(), [&](const ChnExInfo& c) {
            return static_cast<int>(c.head.dataID) == codes[i];
        });
        if (it != m_channels.end())
            it->selected = 1;
    }
}

// Walks the channel list and not the request, so the order of the caller's codes has no influence
// on the signals.
std::vector<ExportSignal> CExportSession::ChosenSignals() const {
    const auto deviceType = static_cast<std::uint32_t>(m_deviceType);
    std::vector<ExportSignal> signals;
    for (const ChnExInfo& c : m_channels)
        if (c.selected != 0)
            signals.push_back(CEdfRecordingWriter::SignalOf(deviceType, c.head, [&](ExportSignal& s) {
                s.para = CEdfSignalRules::ExportPara(c.head.dataID, c.head.frequency, c.factor);
                s.transform = CEdfSignalRules::ExportTransform(deviceType, c.head.frequency, c.factor);
            }));
    return signals;
}

int CExportSession::ExportFile(const fs::path& edfPath, int selectByList, const int* codes, int count) {
    // A non-empty code list is required even when selectByList is 0, where Mark does not read its
    // entries.
    if (codes == nullptr || count <= 0)
        return 0;
    Mark(selectByList, codes, count);
    const std::vector<ExportSignal> signals = ChosenSignals();
    if (signals.empty()) {
        m_reporter.Error(kPluginNothingToConvert);
        return 0;
    }
    if (m_open == 0 || edfPath.empty()) {
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    CEdfTimeline timeline = CEdfRecordingWriter::TimelineOf(*m_recording, kSkipSeconds);
    if (timeline.TotalSeconds() <= 0) {
        // Nothing after the review axis begins: a short file is still exported, whole.
        timeline = CEdfRecordingWriter::TimelineOf(*m_recording, 0);
        // A timeline that is still empty is not refused here; it goes on to Write, whose result
        // decides what is reported.
        if (timeline.TotalSeconds() > 0)
            QEL_LOG_WARN("EDF export: %s holds %d s, none after its first %d s where the review's time axis "
                         "begins: it is exported whole, from its start",
                         m_folder.c_str(), timeline.TotalSeconds(), kSkipSeconds);
    }
    const long total = timeline.TotalSeconds();
    const EdfWriteResult result =
        CEdfRecordingWriter::Write(*m_recording, signals, timeline, edfPath, [&](int block) {
            // Held at 98 % of the total, so the job does not look complete before Finished is
            // called. With 600 s, block 5 reports 300 and block 10 reports 588 instead of 600.
            const long done = std::min(60L * block, total * 98 / 100);
            return m_reporter.Progress(static_cast<int>(total), done);
        });
    switch (result) {
        case EdfWriteResult::Written:
            m_reporter.Finished();
            return 1;
        case EdfWriteResult::Stopped:
            QEL_LOG_WARN("EDF export: stopped on request; %s removed", edfPath.c_str());
            m_reporter.Stopped();
            return 0;
        case EdfWriteResult::NothingToWrite:
            m_reporter.Error(kPluginNothingToConvert);
            return 0;
        case EdfWriteResult::CannotCreate:
            m_reporter.Error(kPluginCannotOpen);
            return 0;
        case EdfWriteResult::WriteFailed:
            m_reporter.Error(kPluginFileError);
            return 0;
    }
    // Answers for a result that none of the cases names.
    return 0;
}

} // namespace QEL::VY7::EDF
