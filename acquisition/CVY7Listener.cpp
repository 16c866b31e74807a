#include "acquisition/CVY7Listener.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/CIDeviceListRows.h"
#include "acquisition/CNightFolder.h"
#include "acquisition/internal/CCalendar.h"
#include "acquisition/internal/CRecordHeads.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace QEL::DAq {

using namespace QEL::Comm::VY7;
using internal::CalendarSeconds;
using internal::OleFromSeconds;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

constexpr std::uint32_t kBattery = 30;
constexpr std::uint32_t kSpO2 = 21;
constexpr std::uint32_t kPulseRate = 31;
constexpr std::uint32_t kPosition = 19;
constexpr std::uint32_t kCpap = 16;
// The stored zero of a waveform channel: what a second the link lost holds.
constexpr std::uint16_t kFillSample = 32768;

int Le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

} // namespace

CVY7Listener::CVY7Listener(CDeviceHub& hub) : m_hub(hub), m_recording(kReadBufSeconds, kWriteBufSeconds, 1) {}

CVY7Listener::~CVY7Listener() {
    CloseRecording();
}

void CVY7Listener::CloseRecording() {
    if (m_recording.IsOpen() != 0) {
        // The live buffers go on (a recorder may still stream): none of them
        // may write into a channel that closing frees.
        m_hub.EnableRecord(0);
        WriteChannelsToRecording(false);
        m_recording.Flush(1);
        if (m_recording.GetUnstoredFilledSeconds() > 0 && m_recording.StoreFilled() == 0)
            QEL_LOG_ERROR(
                "The night ends with %d s of lost time (filled while the recorder's link was down) not "
                "marked in %s (%s): %s",
                m_recording.GetUnstoredFilledSeconds(), CKXBuffer::kFillFileName,
                m_recording.GetFillProblem().c_str(),
                m_recording.IsUnstoredFillInTimeHead()
                    ? "the time file's head keeps them, and a reader counts them as lost time"
                    : "a later analysis reads them as recorded data");
        // The night ended here: a lock file left beside it, or put there
        // later, never makes it continue.
        if (m_recording.MarkEnded() == 0)
            QEL_LOG_WARN("The end of the night could not be marked in its time file");
        m_recording.Close();
    }
    m_folderLock.Release();
    m_lockLost = false;
    m_fillAlarm.clear();
    m_fillAlarmTold = false;
}

int CVY7Listener::SettleRecording() {
    if (m_recording.IsOpen() == 0)
        return 0;
    const bool written = m_recording.Settle() == 1;
    if (written && !m_writeFailed)
        return 1;
    // What the disk refused is gone: every second after the last stored one.
    int count = 0;
    const int* device = m_recording.GetDeviceTime(count);
    const std::int64_t lastStored = count > 0 ? device[count - 1] / 1000 : -1;
    const std::int64_t lost = std::max<std::int64_t>(0, m_lastDeviceSecond - lastStored);
    m_counters.lostWrite += lost;
    QEL_LOG_ERROR("The end of the night could not be written in full: %lld seconds are not in the recording "
                  "(%lld in all lost to failed writes)",
                  static_cast<long long>(lost), static_cast<long long>(m_counters.lostWrite));
    return 0;
}

void CVY7Listener::SetState(int state) {
    if (state == m_state)
        return;
    m_state = state;
    m_stateHistory.push_back(state);
}

void CVY7Listener::OnTcpBindFail(unsigned port) {
    QEL_LOG_WARN("tcp bind fail port:%d", static_cast<int>(port));
}

void CVY7Listener::OnCommError(COMM_TYPE) {
    QEL_LOG_WARN("vy7 comm error");
}

void CVY7Listener::OnCommTimeout(COMM_TYPE) {
    QEL_LOG_WARN("vy7 comm timeout");
}

void CVY7Listener::OnCrcCheckFail(COMM_TYPE) {
    QEL_LOG_WARN("vy7 comm crc check fail");
}

void CVY7Listener::ReadActiveClient() {
    CIVY7Client* client = m_hub.GetWnd().GetActiveClient();
    m_channelConfig.fill(0);
    if (client == nullptr) {
        m_hub.SetModelCode(0);
        return;
    }
    m_hub.SetModelCode(client->GetModel());
    int count = 0;
    const unsigned short* codes = client->GetChannelConfig(count);
    for (int i = 0; codes != nullptr && i < count && i < static_cast<int>(m_channelConfig.size()); ++i)
        m_channelConfig[static_cast<std::size_t>(i)] = codes[i];
}

void CVY7Listener::OnConnected(COMM_TYPE type) {
    m_activeTransport = type;
    // The model (and the channel configuration) is read on every connection,
    // also when a recorder comes back before the night started.
    ReadActiveClient();
    if (m_state == kIdle) {
        SetState(kConnected);
        m_last50HzCounter = m_last24BitCounter = -1;
    } else if (m_state == kLinkLost) {
        SetState(kLinkBack);
        m_last50HzCounter = m_last24BitCounter = -1;
    } else if (m_state == kConnected) {
        m_last50HzCounter = m_last24BitCounter = -1;
    }
    m_hub.SetMaxBatteryTime(m_hub.GetBattery().GetMaxTime(m_hub.GetModelCode(), m_hub.GetBatteryType()));
    m_hub.StopSerialDiscovery();
    if (CIDeviceListRows* list = m_hub.GetDeviceList())
        list->AddRecorderRow(&m_hub.GetWnd());
}

void CVY7Listener::OnDisconnected(COMM_TYPE type) {
    if (type == QEL::Comm::COMM_TYPE_SERIAL && m_hub.IsSerialEnabled())
        m_hub.StartSerialDiscovery();
    if (static_cast<int>(type) != m_activeTransport)
        return;
    m_activeTransport = 0;
    if (CIDeviceListRows* list = m_hub.GetDeviceList())
        list->RemoveRow(&m_hub.GetWnd());
    if (m_state == kRecording || m_state == kLinkBack) {
        SetState(kLinkLost);
        m_hub.EnableDisplay(0);
        // What arrived is stored before recording stops; samples past the
        // last stored second are cut when the link comes back.
        m_hub.Reset();
        m_hub.EnableRecord(0);
        // What arrived before the loss is on the disk before anything else happens.
        if (m_recording.IsOpen() != 0)
            m_recording.Flush(1);
    }
    m_hub.SetModelCode(0);
    if (CIAcquisitionOwner* owner = m_hub.GetOwner())
        owner->UpdateRecordButton();
}

void CVY7Listener::OnStateChanged(PSG_STATE) {
    if (CIAcquisitionOwner* owner = m_hub.GetOwner())
        owner->UpdateRecordButton();
}

int CVY7Listener::StartRecording(std::int64_t deviceEpoch, std::int64_t localEpoch, int arrivalMs) {
    // The night belongs to the recorder whose status packet starts it; one
    // that connected and left before is nobody's owner.
    m_recorderSN = m_hub.GetWnd().GetActiveSN();
    m_recorderGUID = m_hub.GetWnd().GetActiveGUID();
    // The heads carry this recorder's calibration factors, whoever set up the channels.
    m_hub.UpdateChannelKValue(m_hub.GetWnd().GetActiveKValue());
    const double deviceStart = OleFromSeconds(deviceEpoch);
    const double localStart = OleFromSeconds(localEpoch);
    m_continued = false;
    if (CIAcquisitionOwner* owner = m_hub.GetOwner(); owner != nullptr && m_recording.IsOpen() == 0)
        owner->OnNightStarting();
    if (m_recording.IsOpen() == 0 && CreateRecording(deviceStart, localStart) == 0) {
        if (!m_createFailing) {
            m_createFailing = true;
            const std::string reason = !m_createProblem.empty()             ? m_createProblem
                                       : m_recording.GetErrorText().empty() ? "its files cannot be made"
                                                                            : m_recording.GetErrorText();
            QEL_LOG_ERROR("The recording cannot be created (%s); the night is not being recorded",
                          reason.c_str());
            if (CIAcquisitionOwner* owner = m_hub.GetOwner())
                owner->OnRecordAlarm("The recording cannot be created: " + reason);
        }
        // The live curves still run while the start is refused.
        m_hub.EnableDisplay(1);
        return 0;
    }
    if (m_createFailing) {
        m_createFailing = false;
        QEL_LOG_INFO("The recording was created after all");
    }
    // From now on only this recorder may continue the night.
    m_hub.GetWnd().SetRequiredRecorder(m_recorderSN, m_recorderGUID);
    if (m_continued) {
        // The night goes on as after a link that came back: the seconds
        // since the last one on the disk are filled and marked.
        Resume(deviceEpoch, (localEpoch - m_localStartEpoch) * 1000 + arrivalMs);
    } else {
        m_deviceStartEpoch = deviceEpoch;
        m_localStartEpoch = localEpoch;
        m_deviceStart = deviceStart;
        m_localStart = localStart;
        SetState(kRecording);
        // The first sample of every channel is the first after this status packet,
        // as after a link that came back: nothing from before the start is stored.
        m_hub.Reset();
        m_hub.EnableDisplay(1);
        m_hub.EnableRecord(1);
    }
    if (CIAcquisitionOwner* owner = m_hub.GetOwner()) {
        owner->OnRecordingCreated(m_deviceStart);
        if (!m_folderTold.empty())
            owner->OnRecordAlarm(std::exchange(m_folderTold, {}));
    }
    return 1;
}

CVY7Listener::FoundNight CVY7Listener::ContinueNight(const std::filesystem::path& record,
                                                     const std::filesystem::path& folder,
                                                     const std::vector<FileDataHead>& heads,
                                                     std::string& why) {
    using QEL::VY7::Buffer::CRecordingLock;
    // Only a night the acquisition never ended: its lock file is left, and
    // nobody holds it, and its recording holds no end.
    if (!CRecordingLock::WasInterrupted(record)) {
        why = CRecordingLock::IsBeingRecorded(record) ? "it is being recorded by another program"
                                                      : "its night was ended";
        return FoundNight::Other;
    }
    {
        // Whose night it is, read before anything is written.
        CKXBuffer reading(0, 0, 0);
        if (reading.Open(folder, CKXBuffer::kModeRead, nullptr, 0) == 0) {
            why = "its recording cannot be read: " + reading.GetErrorText();
            return FoundNight::Other;
        }
        if (reading.HasEnded()) {
            why = "its night was ended (the lock file beside it was left or put there afterwards)";
            return FoundNight::Other;
        }
        const FileDataHead* head = reading.GetTimeFileHead();
        int count = 0;
        reading.GetDeviceTime(count);
        if (head == nullptr || head->timeKind != FileDataHead::kTimeKindLive || count <= 0) {
            why = "it holds no live recording";
            return FoundNight::Other;
        }
        if (head->GetDeviceId() != m_recorderSN ||
            head->deviceType != static_cast<std::int32_t>(m_hub.GetModelCode())) {
            why = "its night was recorded from recorder " + head->GetDeviceId();
            return FoundNight::Other;
        }
    }
    // Held though the look above found it free: shared (the look shares it) or taken since.
    if (!m_folderLock.Acquire(record)) {
        why = m_folderLock.GetProblem();
        return FoundNight::Locked;
    }
    if (m_recording.Open(folder, CKXBuffer::kModeAppend, heads.data(), static_cast<unsigned>(heads.size())) ==
        0) {
        why = "its recording cannot be continued: " + m_recording.GetErrorText();
        m_folderLock.Release();
        return FoundNight::Other;
    }
    int count = 0;
    const int* device = m_recording.GetDeviceTime(count);
    int localCount = 0;
    const int* local = m_recording.GetLocalTime(localCount);
    const FileDataHead* head = m_recording.GetTimeFileHead();
    std::int64_t deviceStart = 0, localStart = 0;
    if (count <= 0 || localCount != count || head == nullptr ||
        !internal::CalendarSeconds(head->deviceStartTime, deviceStart) ||
        !internal::CalendarSeconds(head->localStartTime, localStart)) {
        why = "its time index or start cannot be read";
        m_recording.Close();
        m_folderLock.Release();
        return FoundNight::Other;
    }
    m_deviceStartEpoch = deviceStart;
    m_localStartEpoch = localStart;
    m_deviceStart = OleFromSeconds(deviceStart);
    m_localStart = OleFromSeconds(localStart);
    // As if the link had been lost after the last second on the disk.
    m_clockOffset = 0;
    m_lastDeviceSecond = device[count - 1] / 1000;
    m_lastLocalMs = local[count - 1];
    m_lastLocalSecond = m_lastLocalMs / 1000;
    m_firstLocalMs = local[0];
    return FoundNight::Continued;
}

void CVY7Listener::OnOtherData1(CVY7OtherData1Hz* record) {
    if (record == nullptr || (m_state != kConnected && m_state != kRecording && m_state != kLinkBack))
        return;
    std::int64_t deviceEpoch = 0;
    if (!CalendarSeconds(record->GetYear(), record->GetMonth(), record->GetDay(), record->GetHour(),
                         record->GetMinute(), record->GetSecond(), deviceEpoch)) {
        ++m_counters.dropped1Hz;
        QEL_LOG_WARN("1 Hz Packet dropped: invalid device date %d-%d-%d %d:%d:%d", record->GetYear(),
                     record->GetMonth(), record->GetDay(), record->GetHour(), record->GetMinute(),
                     record->GetSecond());
        return;
    }
    const auto& at = record->arrivalTime;
    std::int64_t localEpoch = 0;
    if (!CalendarSeconds(at.wYear, at.wMonth, at.wDay, at.wHour, at.wMinute, at.wSecond, localEpoch))
        localEpoch = internal::NowLocalSeconds();
    const int arrivalMs = at.wMilliseconds < 1000 ? at.wMilliseconds : 0;

    const bool allReady = m_frameReady != 0 && m_hub.IsAllReady() != 0;
    if (!m_haveStatus) {
        // Seconds filled at the start (a night continued) hold these values.
        std::copy(record->content, record->content + m_lastStatus.size(), m_lastStatus.begin());
        m_haveStatus = true;
    }
    if (m_state == kConnected && allReady)
        StartRecording(deviceEpoch, localEpoch, arrivalMs);
    else if (m_state == kLinkBack && allReady)
        Resume(deviceEpoch, (localEpoch - m_localStartEpoch) * 1000 + arrivalMs);

    bool recorded = false;
    if (m_state == kRecording) {
        const std::int64_t deviceSecond = deviceEpoch - m_deviceStartEpoch + m_clockOffset;
        const std::int64_t localSecond = localEpoch - m_localStartEpoch;
        if (deviceSecond < 0) {
            ++m_counters.dropped1Hz;
            QEL_LOG_WARN("1 Hz Packet dropped: device second %lld lies before the start",
                         static_cast<long long>(deviceSecond));
            return;
        }
        if (m_lastDeviceSecond >= 0 && deviceSecond <= m_lastDeviceSecond) {
            ++m_counters.same1Hz;
            QEL_LOG_WARN("1 Hz Packet same (device second %lld after %lld)",
                         static_cast<long long>(deviceSecond), static_cast<long long>(m_lastDeviceSecond));
            return;
        }
        m_hub.GetVtltListener().SetRecorderSecond(deviceSecond);
        if (!m_hub.GetVtltListener().IsTimeBaseFixed())
            m_hub.GetVtltListener().SyncTimeBase();
        KeepFolderLock();
        recorded = !m_writeFailed || RetryWrites(deviceSecond);
        if (recorded) {
            if (m_lastDeviceSecond >= 0 && deviceSecond > m_lastDeviceSecond + 1) {
                const auto lost = static_cast<int>(deviceSecond - m_lastDeviceSecond - 1);
                QEL_LOG_WARN("1 Hz Packet loss:%d", lost);
                FillLostSeconds(lost);
            }
            if (m_recording.IsOpen() != 0) {
                m_recording.WriteTime(deviceSecond, localSecond * 1000 + arrivalMs);
                ++m_counters.seconds;
            }
        }
        // While the disk refuses, the second is not recorded; the live curves go on.
        m_lastDeviceSecond = deviceSecond;
        m_lastLocalSecond = localSecond;
        m_lastLocalMs = localSecond * 1000 + arrivalMs;
        if (m_firstLocalMs < 0)
            m_firstLocalMs = m_lastLocalMs;
        if (CIAcquisitionOwner* owner = m_hub.GetOwner();
            recorded && owner != nullptr && m_recording.IsOpen() != 0)
            owner->OnRecordedSecond(deviceSecond);
    }

    UpdateBattery(record->GetBattery());
    AppendStatus(record->content);
    std::copy(record->content, record->content + m_lastStatus.size(), m_lastStatus.begin());
    // The status values of this second are written now: the disk has had its say.
    if (recorded && m_recording.IsOpen() != 0) {
        CheckWrites();
        RetryFillMarks(m_lastDeviceSecond);
    }
    m_hub.TellAlarm(m_writeAlarm);
    m_hub.TellAlarm(m_fillAlarm);
}

void CVY7Listener::FillNotMarked() {
    m_nextFillRetry = m_lastDeviceSecond + kWriteRetrySeconds;
    if (m_fillAlarmTold)
        return;
    // Told once while the marks wait; every few seconds they are tried again.
    m_fillAlarmTold = true;
    const std::string& problem = m_recording.GetFillProblem();
    QEL_LOG_ERROR(
        "%d s filled while the recorder's link was down cannot be marked (%s)%s; tried again until the "
        "night ends",
        m_recording.GetUnstoredFilledSeconds(), problem.c_str(),
        m_recording.IsUnstoredFillInTimeHead() ? ", the time file's head keeps them meanwhile" : "");
    m_fillAlarm = QEL::LANGPACK::Tr("daq_alarm_fill_not_marked") + "\n" + problem;
}

void CVY7Listener::RetryFillMarks(std::int64_t second) {
    if (m_recording.GetUnstoredFilledSeconds() == 0 || second < m_nextFillRetry)
        return;
    m_nextFillRetry = second + kWriteRetrySeconds;
    if (m_recording.StoreFilled() == 0)
        return;
    m_fillAlarmTold = false;
    QEL_LOG_WARN("The seconds filled while the recorder's link was down are marked in %s after all",
                 CKXBuffer::kFillFileName);
}

void CVY7Listener::KeepFolderLock() {
    using Hold = QEL::VY7::Buffer::CRecordingLock::Hold;
    const Hold hold = m_folderLock.Keep();
    if (hold == Hold::Kept)
        return;
    const std::string record = QEL::VY7::Buffer::CRecordingLock::kFileName;
    if (hold == Hold::TakenAgain) {
        QEL_LOG_WARN(
            "The record folder's %s was moved or removed while the night was recorded; the night holds "
            "it again",
            record.c_str());
        m_lockLost = false;
        return;
    }
    if (m_lockLost)
        return;
    // Told once; every second tries to take it again.
    m_lockLost = true;
    QEL_LOG_ERROR("The record folder's %s cannot be held any more (%s); other programs may take the night "
                  "for ended",
                  record.c_str(), m_folderLock.GetProblem().c_str());
    if (CIAcquisitionOwner* owner = m_hub.GetOwner())
        owner->OnRecordAlarm(QEL::LANGPACK::Tr("daq_alarm_record_lock_lost") + "\n" +
                             m_folderLock.GetProblem());
}

void CVY7Listener::CheckWrites() {
    CKXBuffer::WriteFailure failure;
    if (!m_recording.GetWriteFailure(failure))
        return;
    m_writeFailed = true;
    m_hub.EnableRecord(0);
    // The index keeps the seconds every channel holds; what waits in the
    // buffers goes to the disk once it takes bytes again.
    m_recording.Align();
    int count = 0;
    const int* device = m_recording.GetDeviceTime(count);
    int localCount = 0;
    const int* local = m_recording.GetLocalTime(localCount);
    m_lastStoredSecond = count > 0 ? device[count - 1] / 1000 : -1;
    m_lastStoredLocal = localCount > 0 ? local[localCount - 1] / 1000 : m_lastStoredSecond;
    m_nextWriteRetry = m_lastDeviceSecond + kWriteRetrySeconds;
    const std::string reason = failure.fileName + ": " + std::strerror(failure.error);
    QEL_LOG_ERROR("The recording cannot be written (%s); recording stopped after device second %lld and "
                  "goes on when the disk takes the data again",
                  reason.c_str(), static_cast<long long>(m_lastStoredSecond));
    m_writeAlarm = QEL::LANGPACK::Tr("daq_alarm_recording_not_written") + "\n" + reason;
}

bool CVY7Listener::RetryWrites(std::int64_t second) {
    if (second < m_nextWriteRetry)
        return false;
    m_nextWriteRetry = second + kWriteRetrySeconds;
    CKXBuffer::WriteFailure failure;
    if (m_recording.Flush(0) == 0 || m_recording.GetWriteFailure(failure))
        return false;
    m_writeFailed = false;
    m_lastDeviceSecond = m_lastStoredSecond;
    m_lastLocalSecond = m_lastStoredLocal;
    // The outage stays a hole in the index: filler would take again the room
    // the disk has just given back.
    const int lost = ContinueRecording(second, true);
    m_counters.lostWrite += lost;
    m_hub.SetTime(static_cast<int>(second * 1000));
    QEL_LOG_WARN("The disk takes the recording again; it goes on at device second %lld, %d seconds were not "
                 "recorded (a gap in the time index)",
                 static_cast<long long>(second), lost);
    m_writeAlarm = QEL::LANGPACK::Tr("daq_alarm_recording_written_again") + " " + std::to_string(lost);
    return true;
}

int CVY7Listener::ContinueRecording(std::int64_t second, bool leaveGap) {
    // What the buffers took before this status packet belongs to no stored
    // second: dropped while recording is still off. The status channels of
    // the missed seconds then go through the hub as always.
    m_hub.Reset();
    m_hub.EnableRecord(1);
    int lost = 0;
    bool gap = false;
    if (second > m_lastDeviceSecond + 1) {
        lost = static_cast<int>(second - m_lastDeviceSecond - 1);
        // A single missed second would not read as a gap (the index takes
        // 2 s between two stored seconds as none): it is filled.
        gap = leaveGap && lost >= kShortestGapSeconds;
        if (!gap) {
            FillSeconds(lost);
            m_lastDeviceSecond += lost;
            m_lastLocalSecond += lost;
        }
    }
    // Every channel holds exactly the seconds of the index before the first
    // sample after recording went on. Every second that got filler is
    // marked, also the last one before the loss whose samples stopped halfway.
    if (m_recording.IsOpen() != 0) {
        int firstFilled = -1;
        m_recording.FillChannelsToIndex(kFillSample, &firstFilled);
        if (firstFilled >= 0 && firstFilled <= m_lastDeviceSecond &&
            m_recording.MarkFilled(firstFilled, static_cast<int>(m_lastDeviceSecond) - firstFilled + 1) == 0)
            FillNotMarked();
    }
    if (gap) {
        // The missed seconds are accounted for: nothing fills them later.
        m_lastDeviceSecond += lost;
        m_lastLocalSecond += lost;
    }
    return lost;
}

std::int64_t CVY7Listener::RecorderSecondsSinceLastStored(std::int64_t localMs) const {
    // The recorder's clock kept its pace against the PC's clock so far this
    // night (1 for a recorder in real time; a simulator may play faster).
    double pace = 1.0;
    const std::int64_t pcMs = m_lastLocalMs - m_firstLocalMs;
    if (m_firstLocalMs >= 0 && pcMs >= kPaceBaseMs && m_lastDeviceSecond > 0)
        pace = static_cast<double>(m_lastDeviceSecond) * 1000.0 / static_cast<double>(pcMs);
    const double seconds = static_cast<double>(localMs - m_lastLocalMs) / 1000.0 * pace;
    return std::max<std::int64_t>(1, std::llround(seconds));
}

void CVY7Listener::Resume(std::int64_t deviceEpoch, std::int64_t localMs) {
    std::int64_t second = deviceEpoch - m_deviceStartEpoch + m_clockOffset;
    if (m_lastDeviceSecond >= 0) {
        // The night never runs backwards, nor ahead of the time the link was
        // really down: a recorder that restarted with its clock set elsewhere
        // goes on after the last stored second, as far on as the PC's clock went.
        const std::int64_t outage = RecorderSecondsSinceLastStored(localMs);
        const std::int64_t ahead = second - m_lastDeviceSecond;
        const bool back = ahead <= 0;
        if (back || ahead > outage + std::max<std::int64_t>(kClockSlackSeconds, outage / 4)) {
            const std::int64_t target = m_lastDeviceSecond + outage;
            m_clockOffset += target - second;
            QEL_LOG_WARN(
                "The recorder's clock came back at device second %lld, %s the last stored second %lld "
                "while the link was down for %lld s by the PC's clock; it continues at second %lld",
                static_cast<long long>(second), back ? "at or before" : "far ahead of",
                static_cast<long long>(m_lastDeviceSecond), static_cast<long long>(outage),
                static_cast<long long>(target));
            if (CIAcquisitionOwner* owner = m_hub.GetOwner())
                owner->OnRecordAlarm(std::string("The recorder's clock ") +
                                     (back ? "went back" : "jumped ahead") +
                                     " after it reconnected. The night continues after its last stored "
                                     "second, as far on as the computer's clock went; set the recorder's "
                                     "clock before the next night.");
            second = target;
        }
    }
    if (m_writeFailed) {
        // Nothing is recorded until the disk takes the waiting bytes again.
        m_hub.Reset();
    } else if (const int lost = ContinueRecording(second); lost > 0) {
        QEL_LOG_WARN("1 Hz Packet loss:%d while the link was down", lost);
        m_counters.lost1Hz += lost;
    }
    SetState(kRecording);
    m_hub.SetTime(static_cast<int>(second * 1000));
    m_hub.EnableDisplay(1);
}

void CVY7Listener::UpdateBattery(int batteryAD) {
    const double remaining =
        m_hub.GetBattery().GetRemainingTime(m_hub.GetModelCode(), m_hub.GetBatteryType(), batteryAD);
    const double shown = m_hub.GetLastRemainingTime();
    if (remaining < shown || remaining > shown + kBatteryHysteresisHours) {
        m_hub.SetLastRemainingTime(remaining);
        CIAcquisitionOwner* owner = m_hub.GetOwner();
        if (m_frameReady != 0 && owner != nullptr)
            owner->ShowBatteryTime(m_hub.GetMaxBatteryTime(), remaining);
    }
}

void CVY7Listener::AppendStatus(const unsigned char* content) {
    auto append = [this](std::uint32_t code, int value) {
        if (auto* buffer = m_hub.GetChannelByID(code))
            buffer->Append(value);
    };
    append(kBattery, Le16(content + 8));
    const int spo2 = Le16(content + 10);
    append(kSpO2, spo2 > 100 ? 0 : spo2);
    append(kPulseRate, Le16(content + 12));
    const int position = Le16(content + 14);
    const bool known = position == 0 || position == 1 || position == 2 || position == 4 || position == 5;
    append(kPosition, known ? position : 0);
    append(kCpap, Le16(content + 16));
}

void CVY7Listener::FillLostSeconds(int n) {
    FillSeconds(n);
    m_counters.lost1Hz += std::max(n, 0);
}

void CVY7Listener::FillSeconds(int n) {
    for (int i = 1; i <= n; ++i) {
        if (m_recording.IsOpen() != 0) {
            m_recording.WriteTime(m_lastDeviceSecond + i, (m_lastLocalSecond + i) * 1000);
            ++m_counters.seconds;
        }
        if (m_haveStatus)
            AppendStatus(m_lastStatus.data());
    }
}

int CVY7Listener::CounterStep(int last, int counter) {
    return (counter - last + 65536) % 65536;
}

void CVY7Listener::OnOtherData2(CVY7OtherData50Hz* record) {
    if (record == nullptr || (m_state != kConnected && m_state != kRecording && m_state != kLinkBack))
        return;
    const int counter = record->GetCounter();
    if (m_last50HzCounter >= 0) {
        const int step = CounterStep(m_last50HzCounter, counter);
        if (step == 0) {
            ++m_counters.same50Hz;
            QEL_LOG_WARN("50 Hz Packet same");
        } else if (step > 1) {
            m_counters.lost50Hz += step - 1;
            QEL_LOG_WARN("50 Hz Packet loss:%d", step - 1);
        }
    }
    m_last50HzCounter = counter;
    for (int i = 0; i < CVY7OtherData50Hz::kSampleCount; ++i) {
        if (auto* buffer = m_hub.GetChannelByID(CVY7OtherData50Hz::kChannels[i]))
            buffer->AppendWithSequence(static_cast<unsigned short>(counter), record->GetSample(i));
    }
}

void CVY7Listener::OnEEGECGData24(CVY7EEGECGData24* record) {
    if (record == nullptr || (m_state != kConnected && m_state != kRecording && m_state != kLinkBack))
        return;
    const int counter = record->GetCounter();
    if (m_last24BitCounter >= 0) {
        const int step = CounterStep(m_last24BitCounter, counter);
        if (step == 0) {
            ++m_counters.same250Hz;
            QEL_LOG_WARN("250 Hz Packet same");
        } else if (step > 1) {
            m_counters.lost250Hz += step - 1;
            QEL_LOG_WARN("250 Hz Packet loss:%d", step - 1);
        }
    }
    m_last24BitCounter = counter;
    if (m_hub.GetWnd().GetActiveClient() == nullptr)
        return;
    for (int i = 0; i < CVY7EEGECGData24::kSampleCount; ++i) {
        const unsigned short code = m_channelConfig[static_cast<std::size_t>(i)];
        if (code == 0)
            continue;
        auto* buffer = m_hub.GetChannelByID(code);
        if (buffer == nullptr)
            continue;
        const unsigned char* b = record->content + 2 + 3 * i;
        const int value = ((b[2] ^ 0x80) << 16) | (b[1] << 8) | b[0];
        buffer->AppendWithSequence(static_cast<unsigned short>(counter), value);
    }
}

void CVY7Listener::OnRecorderRefused(const std::string& serial, const std::string& guid) {
    // Told once per recorder and night: a recorder that keeps trying must not
    // bury the technician in messages.
    if (!m_toldRefused.insert(serial + '\n' + guid).second)
        return;
    if (CIAcquisitionOwner* owner = m_hub.GetOwner())
        owner->OnRecordAlarm("Recorder " + serial + " was refused: this night belongs to recorder " +
                             m_recorderSN + ". Connect recorder " + m_recorderSN + " to continue the night.");
}

void CVY7Listener::OnElectrodeImpedance(const unsigned char* values, int count) {
    if (CIAcquisitionOwner* owner = m_hub.GetOwner(); owner != nullptr && m_frameReady != 0)
        owner->OnElectrodeImpedance(values, count);
}

int CVY7Listener::CreateRecording(double deviceStart, double localStart) {
    int count = 0;
    const std::uint32_t* codes = m_hub.GetProtocolIDs(count);
    std::vector<FileDataHead> heads;
    const double created = OleFromSeconds(internal::NowLocalSeconds());
    const std::string& serial = m_recorderSN;
    for (int i = 0; codes != nullptr && i < count; ++i) {
        if (const auto* info = m_hub.GetChannelInfo(codes[i]))
            heads.push_back(internal::MakeRecorderHead(*info, m_hub.GetModelCode(), serial, created,
                                                       deviceStart, localStart,
                                                       m_hub.GetStoredSampleShift(codes[i])));
    }
    m_createProblem.clear();
    if (heads.empty()) {
        m_createProblem = "no channel of the recorder's montage is loaded";
        return 0;
    }
    auto* appPath = QEL::VY7::Common::GetCommonAppPath();
    if (appPath == nullptr || appPath->GetPCDataDir().empty()) {
        m_createProblem = "no record folder is named for the night";
        return 0;
    }
    // What another user put in the night's place is never entered: the night goes beside it.
    if (!CNightFolder::EnterLive(*appPath, m_folderTold, m_createProblem))
        return 0;
    if (CKXBuffer::HoldsRecording(appPath->GetPCDataDir())) {
        // The record folder holds a night already: this recorder's night that
        // was interrupted goes on; any other is left as it is, and this night
        // is recorded in a new record folder beside it.
        std::string why;
        switch (ContinueNight(appPath->GetUsrDataDir(), appPath->GetPCDataDir(), heads, why)) {
            case FoundNight::Continued:
                m_continued = true;
                QEL_LOG_WARN("The interrupted night in %s is continued after its device second %lld",
                             appPath->GetUsrDataDir().c_str(), static_cast<long long>(m_lastDeviceSecond));
                WriteChannelsToRecording(true);
                return 1;
            case FoundNight::Locked:
                // A lock on the night's lock, whatever its kind, is told as
                // one found when the folder was entered.
                if (!CNightFolder::LeaveLive(*appPath, why, m_folderTold, m_createProblem))
                    return 0;
                break;
            case FoundNight::Other: {
                const std::filesystem::path beside =
                    appPath->GetUsrDataDir().parent_path() / QEL::Util::CGUIDGenerator::GeneratorGUID();
                QEL_LOG_WARN("The record folder %s holds a night that is not continued (%s); this night is "
                             "recorded in %s",
                             appPath->GetUsrDataDir().c_str(), why.c_str(), beside.c_str());
                appPath->SetUsrDataDir(beside);
                break;
            }
        }
    }
    if (!CNightFolder::EnterLive(*appPath, m_folderTold, m_createProblem))
        return 0;
    // The night is known as being recorded before anything of it is written.
    m_createProblem.clear();
    if (!TakeFolderLock(*appPath))
        return 0;
    const std::filesystem::path folder = appPath->GetPCDataDir();
    if (m_recording.Open(folder, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size())) ==
        0) {
        m_folderLock.Release();
        return 0;
    }
    WriteChannelsToRecording(true);
    return 1;
}

bool CVY7Listener::TakeFolderLock(QEL::VY7::Common::CAppPath& paths) {
    using Refusal = QEL::VY7::Buffer::CRecordingLock::Refusal;
    if (m_folderLock.Acquire(paths.GetUsrDataDir()))
        return true;
    // Taken by another program, or something planted at its name, since the
    // folder was looked at: the night goes beside it all the same.
    const std::string problem = m_folderLock.GetProblem();
    if (m_folderLock.GetRefusal() != Refusal::CannotCreate) {
        std::string why;
        if (!CNightFolder::LeaveLive(paths, problem, m_folderTold, why)) {
            m_createProblem = why;
            return false;
        }
        if (m_folderLock.Acquire(paths.GetUsrDataDir()))
            return true;
    }
    m_createProblem = "the record folder " + paths.GetUsrDataDir().string() +
                      " cannot be locked: " + m_folderLock.GetProblem();
    return false;
}

void CVY7Listener::WriteChannelsToRecording(bool write) {
    int count = 0;
    const std::uint32_t* codes = m_hub.GetProtocolIDs(count);
    for (int i = 0; codes != nullptr && i < count; ++i) {
        if (auto* buffer = m_hub.GetChannelByID(codes[i]))
            buffer->handler.SetFile(write ? m_recording.GetChannelByID(codes[i]) : nullptr);
    }
}

} // namespace QEL::DAq
