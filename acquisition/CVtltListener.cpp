/*
 * Takes the ventilator's one-second packets, stores their leak, flow and pressure samples as the
 * night's ventilator recording and draws the same samples on three live curves.
 * OnGetRealTimingData drives both paths: it opens or continues the recording, checks the packet
 * number against the last one, then hands the packet to Store for the disk and to Place for the
 * curves. Storing starts with the night, but drawing waits until SyncTimeBase has tied a packet
 * number to a recorder second. The two paths share the packet counter yet keep separate origins,
 * so a shift of the curves leaves the recording's index alone. Setups go to the titration
 * database.
 */
#include "acquisition/CVtltListener.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/CIDeviceListRows.h"
#include "acquisition/internal/CCalendar.h"
#include "acquisition/internal/CRecordHeads.h"
#include "curve/CBaseCurve.h"
#include "curve/CKXCurve.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CVtltDeviceInfoDao.h"
#include "studystore/CVtltSysSetupDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace QEL::DAq {

using internal::CalendarSeconds;
using internal::OleFromSeconds;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

// The number is the first four bytes, lowest byte first: 01 02 00 00 reads as 1 + 2 * 256 = 513.
// It is widened to 64 signed bits so that callers can subtract numbers and get a negative
// difference.
std::int64_t PacketNumber(const unsigned char* p) {
    return static_cast<std::int64_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// Null gives an empty string, and a character outside ASCII becomes '?', so the result stays one
// byte a character and can be widened again for SetExpectedSerial.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// Empty when there is no application path; callers test for that before they open the database.
std::filesystem::path TitrationDb() {
    auto* appPath = QEL::VY7::Common::GetCommonAppPath();
    return appPath != nullptr ? appPath->GetVtltDBPath() : std::filesystem::path();
}

// PC local time. The C library counts years from 1900 and months from 0, hence the two additions.
QEL::VY7::Entity::StudyDateTime Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return QEL::VY7::Entity::StudyDateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                      local.tm_hour, local.tm_min, local.tm_sec);
}

// 2000-01-01 00:00:00, the zero of the ventilator's packet clock.
constexpr std::int64_t kPacketEpoch = 946684800;

// Why a ventilator other than the night's is not recorded.
std::string StrangerReason(const std::string& nights, const std::string& other) {
    return "the night's ventilator recording is of ventilator " + nights + ", not of " + other;
}

} // namespace

CVtltListener::CVtltListener(CDeviceHub& hub)
    : m_hub(hub), m_recording(kReadBufSeconds, kWriteBufSeconds, 1) {}

CVtltListener::~CVtltListener() {
    CloseRecording();
}

// The three file pointers point into the recording, so they are cleared before it closes; a null
// m_leakFile also keeps later packets away from Store. A second call does nothing, which lets the
// destructor call it after an explicit close.
void CVtltListener::CloseRecording() {
    m_leakFile = m_flowFile = m_pressureFile = nullptr;
    if (m_recording.IsOpen() != 0) {
        m_recording.Flush(1);
        m_recording.Close();
    }
}

// A tick source that was set replaces the system's tick count. Place and SyncTimeBase must read
// the same source, because the age of a packet is the difference of their two readings.
std::uint32_t CVtltListener::Ticks() const {
    return m_ticks ? m_ticks() : QEL::VY7::Curve::CBaseCurve::GetSystemTickCount();
}

void CVtltListener::OnGetSetup() {
    // The serial is taken once and survives a disconnect, so the first ventilator that names
    // itself stays the night's. While it is still empty, every further setup tries again.
    if (m_serial.empty()) {
        m_serial = Narrow(m_hub.GetVtlt().GetMacSerial());
        // Only this ventilator continues the night's ventilator recording.
        if (!m_serial.empty())
            m_hub.GetVtlt().SetExpectedSerial(std::wstring(m_serial.begin(), m_serial.end()));
        const auto path = TitrationDb();
        if (!path.empty())
            QEL::VY7::Common::CInitDatabase::InitTitrationDB(path);
    }
    m_hub.SetVtltCode(0x10000);
    if (CIDeviceListRows* list = m_hub.GetDeviceList())
        list->AddVentilatorRow(&m_hub.GetVtlt());
    if (CIAcquisitionOwner* owner = m_hub.GetOwner())
        owner->OnVentilatorArrived();
}

void CVtltListener::OnSetSetup() {
    OnSaveSetup(1, 1);
    if (CIAcquisitionOwner* owner = m_hub.GetOwner())
        owner->ShowTitrationMode(m_hub.GetVtlt().GetCurrentMode());
}

void CVtltListener::OnStandby() {
    if (CIAcquisitionOwner* owner = m_hub.GetOwner())
        owner->SyncTherapyButton();
}

void CVtltListener::OnDisconnected() {
    m_hub.SetVtltCode(0);
    if (CIDeviceListRows* list = m_hub.GetDeviceList())
        list->RemoveRow(&m_hub.GetVtlt());
    if (CIAcquisitionOwner* owner = m_hub.GetOwner())
        owner->OnVentilatorLeft();
    // The drift counters start afresh with the next connection, and its first packets are dropped
    // again. The serial, the last packet number and the open recording are kept, so the next
    // packet used shows the outage as a gap in the numbers.
    m_held = 0;
    m_lastDecisionSecond = -1;
    m_dropped = 0;
    m_remainders = {0, 0};
    // The recording stays open for a reconnect; the flush hands over what is buffered in case none
    // comes.
    if (m_recording.IsOpen() != 0)
        m_recording.Flush(1);
}

void CVtltListener::OnSaveSetup(int changeFrom, int changeStatus) {
    const auto path = TitrationDb();
    if (path.empty())
        return;
    int infoId = 0;
    QEL::VY7::DAL::CVtltDeviceInfoDao devices(path);
    devices.GetInfoIDByDeviceSN(m_serial, infoId);
    const unsigned char* bytes = m_hub.GetVtlt().GetOriginalStruct();
    if (bytes == nullptr)
        return;
    // The span has a fixed length, so the ventilator's struct must hold at least kByteCount
    // readable bytes.
    const auto setup = QEL::VY7::Entity::VtltSetup::FromBytes(
        std::span<const std::uint8_t, QEL::VY7::Entity::VtltSetup::kByteCount>(
            bytes, QEL::VY7::Entity::VtltSetup::kByteCount));
    QEL::VY7::DAL::CVtltSysSetupDao setups(path);
    if (setups.AddOneSysSetup(setup, static_cast<std::int64_t>(m_hub.GetVtlt().GetSetupFlag()), changeFrom,
                              changeStatus, Now(), infoId) == 0)
        QEL_LOG_WARN("Vtlt setup not stored (from %d)", changeFrom);
}

void CVtltListener::OnChallengeFailed(const std::string& peer, const std::string& keyFile) {
    QEL_LOG_ERROR("Ventilator at %s refused: it failed its challenge against the public key %s", peer.c_str(),
                  keyFile.c_str());
    // A device that keeps calling is told once.
    if (!m_refusedAddresses.insert(peer.substr(0, peer.rfind(':'))).second)
        return;
    std::string alarm = QEL::LANGPACK::Tr("daq_alarm_ventilator_refused") + "\n" + peer + "\n" + keyFile;
    m_hub.TellAlarm(alarm);
}

void CVtltListener::OnStrangerRefused(const std::string& serial, const std::string& expected) {
    QEL_LOG_ERROR("Ventilator %s is not recorded: %s", serial.c_str(),
                  StrangerReason(expected, serial).c_str());
    // A ventilator that keeps calling is told once.
    if (!m_toldStrangers.insert(serial).second)
        return;
    // Its own words: the night's ventilator recording is not touched by it.
    std::string alarm = QEL::LANGPACK::Tr("daq_alarm_ventilator_second_not_recorded") + "\n" + serial +
                        " (the night's ventilator: " + expected + ")";
    m_hub.TellAlarm(alarm);
}

void CVtltListener::OnStrangerRealtime() {
    // The night is recorded, this ventilator is not.
    if (IsNightRecorded())
        ++m_lostWrite;
}

// Gives 0 when the path, the serial or the setup is missing, or when the device row cannot be
// stored. A 1 means the device row is there; a setup that could not be stored is told in the log
// only.
int CVtltListener::StoreSnapshot() {
    const auto path = TitrationDb();
    if (path.empty() || m_serial.empty() || m_hub.GetVtlt().GetOriginalStruct() == nullptr)
        return 0;
    if (m_snapshotSerial != m_serial) {
        // One device row per ventilator and night; every later call adds a setup.
        QEL::VY7::Common::CInitDatabase::InitTitrationDB(path);
        QEL::VY7::Entity::VtltDeviceInfo info;
        info.Device_ID = m_serial;
        info.Press_High = m_hub.GetVtlt().GetHighestPree();
        info.Press_Low = m_hub.GetVtlt().GetLowestPree();
        info.Sustain_Mode = m_hub.GetVtlt().GetSupportMode();
        if (QEL::VY7::DAL::CVtltDeviceInfoDao(path).AddOneDeviceInfo(info) == 0) {
            QEL_LOG_WARN("Vtlt device %s not stored", m_serial.c_str());
            return 0;
        }
        // Set only after the row was stored, so a failed attempt is made again by the next call.
        m_snapshotSerial = m_serial;
    }
    OnSaveSetup(2, 1);
    return 1;
}

void CVtltListener::BindCurves(QEL::VY7::Curve::CKXCurve* leak, QEL::VY7::Curve::CKXCurve* flow,
                               QEL::VY7::Curve::CKXCurve* pressure) {
    // Tested before the members change: a snapshot is taken when a leak curve arrives where there
    // was none, not when one curve replaces another or the curves are taken away.
    if (leak != nullptr && m_leakCurve == nullptr)
        StoreSnapshot();
    m_leakCurve = leak;
    m_flowCurve = flow;
    m_pressureCurve = pressure;
}

void CVtltListener::OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData* data,
                                        const QEL::Win32::SYSTEMTIME& receiveTime) {
    // The order of the steps matters: the recording is opened before the packet numbers are
    // compared, the start is set after that, and the alarm is told last, when the packet has been
    // handled.
    if (data == nullptr)
        return;
    // Only the night's ventilator is recorded; another one's packets are counted.
    if (!m_serial.empty() && Narrow(m_hub.GetVtlt().GetMacSerial()) != m_serial) {
        OnStrangerRealtime();
        return;
    }
    // These packets leave m_lastPacket untouched, so after a reconnect they are counted as lost by
    // the difference check.
    if (m_dropped < kDroppedAfterConnect) {
        ++m_dropped;
        return;
    }
    // A copy is needed because m_latest and m_before keep packets beyond this call.
    Packet packet{};
    std::copy_n(reinterpret_cast<const unsigned char*>(data), packet.size(), packet.begin());
    const std::int64_t n = PacketNumber(packet.data());
    std::int64_t arrival = 0;
    // A receive time that is no valid date is replaced by the PC's present second, so the packet
    // can still be stored.
    if (!CalendarSeconds(receiveTime.wYear, receiveTime.wMonth, receiveTime.wDay, receiveTime.wHour,
                         receiveTime.wMinute, receiveTime.wSecond, arrival))
        arrival = internal::NowLocalSeconds();
    const int arrivalMs = receiveTime.wMilliseconds < 1000 ? receiveTime.wMilliseconds : 0;
    // A recording continued goes on from the packet it holds last: the check
    // below counts what the restart lost. The recording starts with the night,
    // not with the time base, which a slow machine can fix many packets later.
    const bool created =
        m_recording.IsOpen() == 0 && IsNightRecorded() && OpenRecording(n, arrival) == kCreated;
    bool afterLoss = false;
    bool repeated = false;
    if (m_lastPacket > 0) {
        // The numbers go up by one a second: 104 after 100 gives a difference of 4, so 3 packets
        // were lost. A difference of 0 is a repeat, a negative one a counter that started again.
        const std::int64_t difference = n - m_lastPacket;
        if (difference > 1) {
            QEL_LOG_WARN("Vtlt loss packet:%lld", static_cast<long long>(difference - 1));
            m_lost += difference - 1;
            afterLoss = true;
        } else if (difference <= 0) {
            QEL_LOG_WARN("Vtlt last packet num is %lld but this packet num is %lld",
                         static_cast<long long>(m_lastPacket), static_cast<long long>(n));
            repeated = difference == 0;
            // A ventilator that numbers afresh continues right after what is stored,
            // so the time index keeps growing. The start packet this leaves can be
            // below zero: whether the recording is open says it is known.
            if (difference < 0 && m_recording.IsOpen() != 0)
                m_startPacket += difference - 1;
        }
    }
    // Must follow the check above, whose correction for a restarted counter would otherwise shift
    // the new start. The first packet is then second 0. A continued recording already has its
    // start from ContinueRecording.
    if (created) {
        m_startPacket = n;
        m_localStartEpoch = arrival;
    }
    // A repeated packet is neither stored again nor counted as lost, since its second is already
    // dealt with.
    if (m_leakFile != nullptr && !repeated) {
        Store(n, packet, arrival, arrivalMs);
    } else if (IsNightRecorded() && !repeated) {
        // The night is recorded, its ventilator is not.
        ++m_lostWrite;
    }
    Place(n, packet, afterLoss);
    m_lastPacket = n;
    m_hub.TellAlarm(m_writeAlarm);
}

void CVtltListener::Store(std::int64_t n, const Packet& packet, std::int64_t arrival, int arrivalMs) {
    // While the disk refuses, packets are counted as lost and the flush is tried once per
    // kWriteRetryPackets packet numbers. Recording resumes with the packet whose flush succeeds,
    // and the skipped ones remain a gap in the time index.
    if (m_writeFailed) {
        const bool tried = n >= m_nextWriteRetry;
        if (tried)
            m_nextWriteRetry = n + kWriteRetryPackets;
        CKXBuffer::WriteFailure failure;
        if (!tried || m_recording.Flush(0) == 0 || m_recording.GetWriteFailure(failure)) {
            ++m_lostWrite;
            return;
        }
        m_writeFailed = false;
        QEL_LOG_WARN("The disk takes the ventilator recording again; it goes on at packet %lld",
                     static_cast<long long>(n));
    }
    // The first value is in seconds from the start packet, the second in milliseconds from the
    // local start. Packet 105 of a recording started at 100 is second 5; if it arrived 3 s and 250
    // ms after the local start, the local time is 3250.
    m_recording.WriteTime(n - m_startPacket, (arrival - m_localStartEpoch) * 1000 + arrivalMs);
    // A sample takes two bytes. Every indexed packet must add its full set to all three channels,
    // or later samples would no longer match the time index.
    for (const auto& [file, series] : {std::pair{m_leakFile, QEL::Vtlt::Device::kVtltLeak},
                                       std::pair{m_flowFile, QEL::Vtlt::Device::kVtltFlow},
                                       std::pair{m_pressureFile, QEL::Vtlt::Device::kVtltPressure}})
        file->Write(packet.data() + series.offset, 2 * series.samples);
    ++m_packets;
    CKXBuffer::WriteFailure failure;
    if (!m_recording.GetWriteFailure(failure))
        return;
    // The index keeps what every channel holds; the rest waits for the disk.
    m_writeFailed = true;
    m_nextWriteRetry = n + kWriteRetryPackets;
    // The length is read before Align shortens the index: with 120 packets indexed and 112 left
    // afterwards, 8 are added to the lost ones.
    int indexed = 0;
    m_recording.GetDeviceTime(indexed);
    m_lostWrite += std::max(0, indexed - m_recording.Align());
    const std::string reason = failure.fileName + ": " + std::strerror(failure.error);
    QEL_LOG_ERROR("The ventilator recording cannot be written (%s); its packets are not recorded until the "
                  "disk takes the data again",
                  reason.c_str());
    m_writeAlarm = QEL::LANGPACK::Tr("daq_alarm_ventilator_not_written") + "\n" + reason;
}

// Gives 0 without an open recording, and also when the waiting bytes went out but the disk was
// still counted as refusing, because packets skipped meanwhile are not among those bytes.
int CVtltListener::SettleRecording() {
    if (m_recording.IsOpen() == 0)
        return 0;
    int before = 0;
    m_recording.GetDeviceTime(before);
    const bool written = m_recording.Settle() == 1;
    int after = 0;
    m_recording.GetDeviceTime(after);
    if (written && !m_writeFailed)
        return 1;
    m_lostWrite += std::max(0, before - after);
    QEL_LOG_ERROR("The ventilator recording could not be written in full: %lld packets lost to failed writes",
                  static_cast<long long>(m_lostWrite));
    return 0;
}

void CVtltListener::Place(std::int64_t n, const Packet& packet, bool afterLoss) {
    // Until the time base is fixed nothing is drawn; the last two packets and the arrival tick of
    // the newest wait for SyncTimeBase. A number of 0 marks m_latest as still unfilled, so it is
    // not passed on to m_before.
    if (!IsTimeBaseFixed()) {
        m_latestTick = Ticks();
        if (PacketNumber(m_latest.data()) != 0)
            m_before = m_latest;
        m_latest = packet;
        return;
    }
    if (m_leakCurve == nullptr)
        return;
    // r0 is the recorder second the packet belongs to and d its lead over the present one. With a
    // tick offset of 300, d = 1 gives an offset of 700 ms, d = 0 gives -300 and d = 2 gives 1700.
    const std::int64_t r0 = m_syncRecorderSecond + (n - m_syncPacket);
    const std::int64_t d = r0 - m_recorderSecond;
    const std::int64_t offset = d * 1000 - m_tickOffset;
    const std::int64_t remainder = d - 3 * (d / 3);
    // Each remainder is at most 2, so the sum reaches 6 only when three packets in a row have a
    // remainder of 2. A steady lead of two seconds thus counts as running ahead, while a single
    // one is drawn as usual.
    const std::int64_t sum = remainder + m_remainders[0] + m_remainders[1];
    m_remainders = {remainder, m_remainders[0]};
    const int first = afterLoss ? 0 : 1;
    if (offset >= -99 && offset <= 1999 && sum < 6) {
        DrawPacket(r0 * 1000 - m_tickOffset, packet, first);
    } else if (offset < 0) {
        // The packet is late, so the base moves until it leads by one second: d = 0 shifts by -1,
        // d = -3 by -4. Packets that follow at the same pace then have d = 1.
        const std::int64_t adjust = d < 0 ? d - 1 : -1;
        m_syncPacket += adjust;
        DrawPacket((r0 - adjust) * 1000 - m_tickOffset, packet, 0);
    } else {
        // The packet is early. A second early packet within the same recorder second clears the
        // count, so a burst is drawn in place; early packets in different recorder seconds are
        // held, up to three.
        if (m_recorderSecond == m_lastDecisionSecond) {
            m_held = 0;
            DrawPacket(r0 * 1000 - m_tickOffset, packet, first);
        } else if (++m_held <= 3) {
            m_latest = packet;
        } else {
            // The fourth early packet moves the base back to a lead of one second: d = 4 shifts by
            // 3, d = 2 by 1. The packet held last is drawn one second before the present packet's
            // corrected place.
            const std::int64_t adjust = d - 1 > 1 ? d - 1 : 1;
            m_syncPacket += adjust;
            DrawPacket((r0 - adjust - 1) * 1000 - m_tickOffset, m_latest, 0);
            m_held = 0;
        }
        m_lastDecisionSecond = m_recorderSecond;
    }
}

void CVtltListener::SyncTimeBase() {
    if (m_lastPacket < 0)
        return;
    // Unsigned subtraction stays right when the tick count wraps. A newest packet a second old or
    // more cannot fix the base, and the call leaves everything unchanged.
    const std::uint32_t offset = Ticks() - m_latestTick;
    if (offset >= 1000)
        return;
    m_tickOffset = static_cast<int>(offset);
    m_syncRecorderSecond = m_recorderSecond;
    m_syncPacket = m_lastPacket;
    // At recorder second 40 with a packet 300 ms old, the packet is drawn at 39700 ms and the one
    // before it at 38700. The older goes first because DrawPacket refuses times that do not lie
    // after the curve's end.
    const std::int64_t a = m_syncRecorderSecond * 1000 - m_tickOffset;
    if (a > 0 && PacketNumber(m_before.data()) != 0) {
        DrawPacket(a - 1000, m_before, 0);
        DrawPacket(a, m_latest, 1);
    } else {
        DrawPacket(a, m_latest, 0);
    }
}

void CVtltListener::DrawPacket(std::int64_t timeMs, const Packet& packet, int first) {
    if (m_leakCurve == nullptr)
        return;
    // The leak curve answers for all three: a packet that does not start after its last point is
    // left out, so time never runs backwards on the curves.
    if (m_leakCurve->GetPointCount() > 0 && m_leakCurve->GetHAxisDataMax() >= timeMs)
        return;
    const int t = static_cast<int>(timeMs);
    // The samples spread over the packet's second, each read as the record's description says.
    auto draw = [&](QEL::VY7::Curve::CKXCurve* curve, const QEL::Vtlt::Device::VtltSeries& series) {
        if (curve == nullptr)
            return;
        // A series of 25 samples gets a point every 40 ms, from t to t + 960. The value of first
        // applies to the opening sample; the rest follow on with 1.
        const int step = 1000 / series.samples;
        for (int i = 0; i < series.samples; ++i)
            curve->AddPoint(t + step * i, QEL::Vtlt::Device::VtltSampleAt(packet.data(), series, i),
                            i == 0 ? first : 1);
    };
    draw(m_leakCurve, QEL::Vtlt::Device::kVtltLeak);
    draw(m_flowCurve, QEL::Vtlt::Device::kVtltFlow);
    draw(m_pressureCurve, QEL::Vtlt::Device::kVtltPressure);
}

// Called for each packet while the night is recorded and no recording is open, so a failure is
// tried again with the next packet. Log and alarm come once per run of failures, and
// m_createFailing is cleared on success.
CVtltListener::Opened CVtltListener::OpenRecording(std::int64_t n, std::int64_t arrival) {
    auto* appPath = QEL::VY7::Common::GetCommonAppPath();
    const std::filesystem::path folder =
        appPath != nullptr ? appPath->GetVtltDataDir() : std::filesystem::path();
    std::string why;
    Opened opened = kNotOpened;
    if (folder.empty()) {
        why = "there is no record folder";
    } else if (CKXBuffer::HoldsRecording(folder)) {
        // A recording found in the folder is touched only when the night itself was continued;
        // otherwise it belongs to another night and stays as it is.
        if (!m_hub.GetListener().IsContinuedNight())
            why = "its folder " + folder.string() + " holds a ventilator recording of another night";
        else if (const int continued = ContinueRecording(folder, n, why); continued < 0)
            return kNotOpened;
        else if (continued > 0)
            opened = kContinued;
    } else if (CreateRecording(folder, OleFromSeconds(kPacketEpoch + n), OleFromSeconds(arrival), why) != 0) {
        opened = kCreated;
    }
    if (opened != kNotOpened) {
        if (m_createFailing)
            QEL_LOG_INFO("The ventilator recording in %s is %s after all", folder.c_str(),
                         opened == kCreated ? "created" : "continued");
        m_createFailing = false;
        return opened;
    }
    if (!m_createFailing) {
        m_createFailing = true;
        QEL_LOG_ERROR(
            "Create vtlt data file fail! The ventilator recording cannot be %s (%s); its packets are "
            "not recorded",
            m_hub.GetListener().IsContinuedNight() ? "continued" : "created", why.c_str());
        m_writeAlarm = QEL::LANGPACK::Tr("daq_alarm_ventilator_not_recorded") + "\n" + why;
    }
    return kNotOpened;
}

// Gives 1 when the recording goes on, 0 with the reason in why, and -1 when the ventilator was
// refused as a stranger. On success it sets m_startPacket, m_localStartEpoch and m_lastPacket,
// which the caller's loss check uses straight away.
int CVtltListener::ContinueRecording(const std::filesystem::path& folder, std::int64_t n, std::string& why) {
    {
        // Whose recording it is, read before anything is written.
        CKXBuffer reading(0, 0, 0);
        if (reading.Open(folder, CKXBuffer::kModeRead, nullptr, 0) == 0) {
            why = "its ventilator recording cannot be read: " + reading.GetErrorText();
            return 0;
        }
        const FileDataHead* head = reading.GetTimeFileHead();
        const std::string nights = head != nullptr ? head->GetDeviceId() : std::string();
        if (!m_serial.empty() && !nights.empty() && nights != m_serial) {
            // Only the ventilator the night's recording names goes on in it: the
            // link now expects it, and refuses this one as it refuses any other.
            const std::string stranger = m_serial;
            m_serial = nights;
            m_hub.GetVtlt().SetExpectedSerial(std::wstring(m_serial.begin(), m_serial.end()));
            OnStrangerRefused(stranger, nights);
            return -1;
        }
        // Two known but different serials were handled above, so a mismatch here means there is no
        // head or just one of the two serials is empty.
        if (head == nullptr || nights != m_serial) {
            why = StrangerReason(head != nullptr ? nights : std::string("?"), m_serial);
            return 0;
        }
    }
    // The heads name the channels appended to; the recording keeps its own start.
    const double now = OleFromSeconds(internal::NowLocalSeconds());
    if (OpenFiles(folder, CKXBuffer::kModeAppend, now, now, now, why) == 0) {
        why = "its ventilator recording cannot be continued: " + why;
        return 0;
    }
    // The recording keeps its start; packets go on at their place after it.
    int count = 0;
    const int* device = m_recording.GetDeviceTime(count);
    const FileDataHead* head = m_recording.GetTimeFileHead();
    std::int64_t deviceStart = 0;
    std::int64_t localStart = 0;
    if (head == nullptr || !CalendarSeconds(head->deviceStartTime, deviceStart) ||
        !CalendarSeconds(head->localStartTime, localStart)) {
        why = "the start of its ventilator recording cannot be read";
        // The files are already open for appending; closing them lets the next packet start over
        // instead of storing against an unknown start.
        CloseRecording();
        return 0;
    }
    m_startPacket = deviceStart - kPacketEpoch;
    m_localStartEpoch = localStart;
    // The index is in milliseconds, so 59000 is second 59. An empty index gives -1, which makes
    // the start packet itself the next one expected.
    const std::int64_t lastSecond = count > 0 ? device[count - 1] / 1000 : -1;
    if (n <= m_startPacket + lastSecond) {
        // A ventilator that numbers afresh goes on right after what is stored.
        QEL_LOG_WARN(
            "Vtlt packet %lld comes before the stored ones; the recording goes on after its second %lld",
            static_cast<long long>(n), static_cast<long long>(lastSecond));
        // With last second 59 and packet 20 the start becomes -40, which puts the packet at second
        // 60. Setting m_lastPacket to 19 makes the caller see a step of one, so it neither counts
        // a loss nor shifts the start again.
        m_startPacket = n - lastSecond - 1;
        m_lastPacket = n - 1;
    } else {
        // With start 1000 and last second 59 this is 1059. If packet 1075 comes next, the caller
        // counts 15 lost packets and stores it at second 75.
        m_lastPacket = m_startPacket + lastSecond;
    }
    QEL_LOG_WARN("The night's ventilator recording in %s is continued after its second %lld", folder.c_str(),
                 static_cast<long long>(lastSecond));
    return 1;
}

int CVtltListener::CreateRecording(const std::filesystem::path& folder, double deviceStart, double localStart,
                                   std::string& why) {
    std::error_code error;
    // The condition after the comma tests the error code, not the return value, which is also
    // false when the folder already exists.
    if (std::filesystem::create_directories(folder, error), error) {
        why = "its folder " + folder.string() + " cannot be made: " + error.message();
        return 0;
    }
    return OpenFiles(folder, CKXBuffer::kModeCreate, OleFromSeconds(internal::NowLocalSeconds()), deviceStart,
                     localStart, why);
}

// Used for creating and for appending. The error text is fetched before Close, and the channel
// pointers are set only after a successful open; they stay valid until CloseRecording clears them.
int CVtltListener::OpenFiles(const std::filesystem::path& folder, unsigned int mode, double created,
                             double deviceStart, double localStart, std::string& why) {
    FileDataHead heads[QEL::Vtlt::Device::kVtltSeries.size()];
    for (std::size_t i = 0; i < QEL::Vtlt::Device::kVtltSeries.size(); ++i)
        heads[i] = internal::MakeVentilatorHead(QEL::Vtlt::Device::kVtltSeries[i], m_serial, created,
                                                deviceStart, localStart, m_tickOffset);
    if (m_recording.Open(folder, mode, heads, static_cast<int>(std::size(heads))) == 0) {
        why = m_recording.GetErrorText();
        m_recording.Close();
        return 0;
    }
    m_leakFile = m_recording.GetChannelByID(kLeak);
    m_flowFile = m_recording.GetChannelByID(kFlow);
    m_pressureFile = m_recording.GetChannelByID(kPressure);
    return 1;
}

} // namespace QEL::DAq
