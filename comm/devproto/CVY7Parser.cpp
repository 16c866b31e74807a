/*
 * Dispatches one received frame by its command code to a handler that checks its length, reads the
 * content and passes the outcome to the host and its notifier. Replies also drive the connect
 * sequence, as one handler requests the next item: state, model, serial number, GUID, software
 * version, usage, flag, config, setup, patient, channel factors, channel configuration and then
 * the upload start. A reply rejected on the way requests nothing, so the sequence goes no further
 * from it. Streamed data frames are copied into pooled records, which then belong to the receiving
 * window. A stored channel configuration marks the sequence as done.
 */
#include "comm/devproto/CVY7Parser.h"

#include "comm/devproto/CCommBuffer.h"
#include "comm/devproto/CVY7EEGECGData.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7Notifier.h"
#include "comm/devproto/CVY7OtherData.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "comm/devproto/CVY7RecorderInfo.h"
#include "comm/devproto/VY7Commands.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/log/CQelLog.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>

namespace QEL::Comm::VY7 {

using namespace QEL::VY7::Device;

namespace {

// These are whole-frame lengths that include the 8 bytes of header and CRC: 9 means one content
// byte, 12 means four and 14 means six.
constexpr int kStatusFrameLength = 9;
constexpr int kStateFrameLength = 9;
constexpr int kModelFrameLength = 12;
constexpr int kTextFrameMaxLength = 28; // serial number and software version
constexpr int kGUIDFrameLength = CVY7RecorderInfo::kGUIDLength + CVY7Message::kOverhead;
constexpr int kUsageFrameLength = 14;
constexpr int kSetupFrameLength = 9;

// Model index of the model reply to device type code.
constexpr unsigned kModels[] = {kDeviceJ8, kDeviceJ8Plus, kDeviceJ8Elite, kDeviceJ8Pro};

// Reinterprets the bits instead of converting the number, so 0x3F800000 gives 1.0. The memcpy
// avoids the undefined behaviour of reading an integer through a float pointer.
float DecodeFloat(std::uint32_t bits) {
    float value = 0;
    static_assert(sizeof(value) == sizeof(bits));
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

QEL::Win32::SYSTEMTIME LocalNow() {
    // The seconds and the milliseconds both come from this one reading, since a second reading
    // could already fall into the next second.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // The reentrant form writes to the caller's own structure, so other threads that convert times
    // cannot overwrite the result.
    localtime_r(&seconds, &local);
    QEL::Win32::SYSTEMTIME time;
    // The C fields count years from 1900 and months from 0, while SYSTEMTIME holds the full year
    // and months from 1: 125 and 0 become 2025 and 1.
    time.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    time.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    time.wDay = static_cast<std::uint16_t>(local.tm_mday);
    time.wHour = static_cast<std::uint16_t>(local.tm_hour);
    time.wMinute = static_cast<std::uint16_t>(local.tm_min);
    time.wSecond = static_cast<std::uint16_t>(local.tm_sec);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    time.wMilliseconds = static_cast<std::uint16_t>(ms % 1000);
    return time;
}

// Takes a record, fills it from the frame's content and posts it. A record
// nobody received was never shared: it goes straight back to its pool, its
// count untouched.
template <typename Record, typename Post>
void PostRecord(CIVY7Client* face, CVY7Message& frame, Post post) {
    CCommBuffer<Record>* pool = CCommBuffer<Record>::GetInstance();
    Record* record = pool->GetBuffer();
    // Without a free record the frame is dropped, and it is not counted as ignored.
    if (record == nullptr)
        return;
    // Records are reused, so the client has to be set again each time.
    record->client = face;
    if (!frame.TryReadBytes(record->content, Record::kContentLength)) {
        pool->ReleaseBuffer(record);
        return;
    }
    // Only the 1 Hz record has this field, so the test must be made at compile time or the other
    // record types would not compile. The time is set before the post because the receiver may
    // read the record immediately afterwards.
    if constexpr (std::is_same_v<Record, CVY7OtherData1Hz>)
        record->arrivalTime = LocalNow();
    // On success the reference belongs to the receiver, whose Release brings the record back
    // through Deallocate. Releasing it here as well would put the same record into the pool twice.
    if (!post(record))
        pool->ReleaseBuffer(record);
}

} // namespace

CVY7Message* CVY7Parser::Parse(CVY7Message* frame) {
    // Eight bytes are the smallest whole frame, so the command bytes at positions 2 and 5 exist.
    // Those positions are absolute, so the frame has to start at position 0 of its buffer.
    if (frame == nullptr || frame->ReadableBytes() < CVY7Message::kOverhead)
        return nullptr;
    CVY7Message& f = *frame;
    // The labels are compile-time constants, and two commands with the same reply code would not
    // compile. A new command needs a case here, or its reply ends up in the default branch and is
    // only counted.
    switch (f.GetCommand()) {
        case ReplyTo(kCmdGetState):
            return GetStateReply(f);
        case ReplyTo(kCmdGetModel):
            return GetModelReply(f);
        case ReplyTo(kCmdGetSN):
            return GetSNReply(f);
        case ReplyTo(kCmdGetGUID):
            return GetGUIDReply(f);
        case ReplyTo(kCmdGetSoftwareVersion):
            return GetSoftwareVersionReply(f);
        case ReplyTo(kCmdGetUsage):
            return GetUsageReply(f);
        case ReplyTo(kCmdGetFlag):
            return GetFlagReply(f);
        case ReplyTo(kCmdGetConfig):
            return GetConfigReply(f);
        case ReplyTo(kCmdGetSetup):
            return GetSetupReply(f);
        case ReplyTo(kCmdGetPatient):
            return GetPatientReply(f);
        case ReplyTo(kCmdGetChannelKValue):
            return GetChannelKValueReply(f);
        case ReplyTo(kCmdGetChannelConfig):
            return GetChannelConfigReply(f);
        case ReplyTo(kCmdGetElectrodeImpedance):
            return GetElectrodeImpedanceReply(f);
        case ReplyTo(kCmdSetTime):
            return SetTimeReply(f);
        case ReplyTo(kCmdBiologicalCalibration):
            return BiologicalCalibrationReply(f);
        case ReplyTo(kCmdSetPatient):
            return SetPatientReply(f);
        case ReplyTo(kCmdStopRecordData):
            return StopRecordDataReply(f);
        case ReplyTo(kCmdStartRecordData):
            return StartRecordDataReply(f);
        case ReplyTo(kCmdStartAutoUpload):
            return StartAutoUploadReply(f);
        case ReplyTo(kCmdStopAutoUpload):
            return StopAutoUploadReply(f);
        case ReplyTo(kCmdImpedanceDetection):
            return ImpedanceDetectionReply(f);
        case ReplyTo(kCmdWaveformCalibration):
            return WaveformCalibrationReply(f);
        // From here on the codes belong to streamed frames, which carry their own command and are
        // not derived from a request.
        case CVY7EEGECGData16::kCommand:
            return EEGECGDataReply(f);
        case CVY7OtherData::kCommand:
            return OtherDataReply(f);
        case CVY7EEGECGData24::kCommand:
            return EEGECGData24Reply(f);
        case CVY7OtherData50Hz::kCommand:
            return OtherData50HzReply(f);
        case CVY7OtherData1Hz::kCommand:
            return OtherData1HzReply(f);
        default:
            m_host.CountIgnoredFrame();
            return nullptr;
    }
}

bool CVY7Parser::HasLength(CVY7Message& frame, int length) {
    if (frame.ReadableBytes() != length) {
        m_host.CountIgnoredFrame();
        return false;
    }
    // The reader now stands on the first content byte. A second call on the same frame would fail
    // and count it as ignored, because a 9-byte frame then has only 3 readable bytes left.
    frame.SetReaderIndex(frame.GetReaderIndex() + CVY7Message::kHeaderLength);
    return true;
}

int CVY7Parser::Status(CVY7Message& frame) {
    unsigned char status = 0;
    if (!HasLength(frame, kStatusFrameLength) || !frame.TryReadByte(status))
        return -1;
    // The byte is widened to int, so a status of 255 stays distinct from the -1 for a bad frame.
    return status;
}

std::string CVY7Parser::ContentText(CVY7Message& frame) {
    const int length = frame.GetContentLength();
    std::string text;
    unsigned char c = 0;
    // The content length limits the loop because text that fills the whole content has no NUL, and
    // reading on would take the two CRC bytes as characters.
    for (int i = 0; i < length && frame.TryReadByte(c); ++i) {
        if (c == 0)
            break; // the recorder pads with NUL; the text ends there
        text.push_back(static_cast<char>(c));
    }
    return text;
}

CVY7Message* CVY7Parser::GetStateReply(CVY7Message& frame) {
    unsigned char state = 0;
    if (!HasLength(frame, kStateFrameLength) || !frame.TryReadByte(state))
        return nullptr;
    CVY7RecorderInfo& info = m_host.GetRecorderInfo();
    info.SetState(state);
    m_host.GetNotifier().OnGetState(Face());
    // Only a recorder that has not been read yet goes on to the model request. Once the channel
    // configuration is stored, a state reply merely updates the state, so asking for it again does
    // not repeat the sequence.
    if (!info.HasChannelConfig())
        m_host.Request(kCmdGetModel, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetModelReply(CVY7Message& frame) {
    unsigned char index = 0;
    if (!HasLength(frame, kModelFrameLength) || !frame.TrySkipBytes(2) || !frame.TryReadByte(index))
        return nullptr;
    // The table has four entries, so index 3 is the last valid one. A higher index stores 0
    // instead of reading past the table, and the sequence still continues.
    m_host.GetRecorderInfo().SetModel(index < std::size(kModels) ? kModels[index] : 0u);
    m_host.GetNotifier().OnGetModel(Face());
    m_host.Request(kCmdGetSN, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetSNReply(CVY7Message& frame) {
    if (frame.ReadableBytes() > kTextFrameMaxLength) {
        // Never silently: without its serial number the recorder is not accepted.
        QEL_LOG_WARN("vy7 recorder serial number of %d bytes is longer than the %d the protocol carries; "
                     "the recorder is not accepted",
                     frame.GetContentLength(), kTextFrameMaxLength - CVY7Message::kHeaderLength - 2);
        m_host.CountIgnoredFrame();
        return nullptr;
    }
    // Text replies may be shorter than the limit, so HasLength with its exact comparison cannot be
    // used and the header is skipped here.
    frame.SetReaderIndex(frame.GetReaderIndex() + CVY7Message::kHeaderLength);
    m_host.GetRecorderInfo().SetSN(ContentText(frame));
    m_host.GetNotifier().OnGetSN(Face());
    m_host.Request(kCmdGetGUID, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetGUIDReply(CVY7Message& frame) {
    // Unlike the serial number and the version, the GUID must fill its fixed length exactly. Any
    // other size ends the sequence at this step.
    if (!HasLength(frame, kGUIDFrameLength))
        return nullptr;
    m_host.GetRecorderInfo().SetGUID(ContentText(frame));
    m_host.GetNotifier().OnGetGUID(Face());
    m_host.Request(kCmdGetSoftwareVersion, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetSoftwareVersionReply(CVY7Message& frame) {
    if (frame.ReadableBytes() > kTextFrameMaxLength) {
        m_host.CountIgnoredFrame();
        return nullptr;
    }
    frame.SetReaderIndex(frame.GetReaderIndex() + CVY7Message::kHeaderLength);
    m_host.GetRecorderInfo().SetSoftwareVersion(ContentText(frame));
    m_host.GetNotifier().OnGetSoftwareVersion(Face());
    m_host.Request(kCmdGetUsage, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetUsageReply(CVY7Message& frame) {
    unsigned short count = 0;
    int time = 0;
    // Both values are read into locals first, so a failed read leaves the stored usage as it was.
    if (!HasLength(frame, kUsageFrameLength) || !frame.TryReadUnsignedShort(count) || !frame.TryReadInt(time))
        return nullptr;
    CVY7RecorderInfo& info = m_host.GetRecorderInfo();
    info.SetUsageCount(count);
    info.SetUsageTime(time);
    m_host.GetNotifier().OnGetUsage(Face());
    m_host.Request(kCmdGetFlag, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetFlagReply(CVY7Message& frame) {
    _SysFlag block;
    if (!HasLength(frame, _SysFlag::kSize + CVY7Message::kOverhead) ||
        !frame.TryReadBytes(block.bytes, _SysFlag::kSize))
        return nullptr;
    // The setter copies the block, so passing the address of a local is fine here and in the
    // config, patient and factor handlers.
    m_host.GetRecorderInfo().SetFlag(&block);
    m_host.GetNotifier().OnGetFlag(Face());
    m_host.Request(kCmdGetConfig, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetConfigReply(CVY7Message& frame) {
    _System_Config block;
    if (!HasLength(frame, _System_Config::kSize + CVY7Message::kOverhead) ||
        !frame.TryReadBytes(block.bytes, _System_Config::kSize))
        return nullptr;
    m_host.GetRecorderInfo().SetConfig(&block);
    m_host.GetNotifier().OnGetConfig(Face());
    m_host.Request(kCmdGetSetup, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetSetupReply(CVY7Message& frame) {
    unsigned char battery = 0;
    if (!HasLength(frame, kSetupFrameLength) || !frame.TryReadByte(battery))
        return nullptr;
    m_host.GetRecorderInfo().SetBatteryType(battery);
    m_host.GetNotifier().OnGetSetup(Face());
    m_host.Request(kCmdGetPatient, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetPatientReply(CVY7Message& frame) {
    _PatientInfoB block;
    if (!HasLength(frame, _PatientInfoB::kSize + CVY7Message::kOverhead) ||
        !frame.TryReadBytes(block.bytes, _PatientInfoB::kSize))
        return nullptr;
    // A block that starts with 0xFF is neither stored nor announced. The next request stays
    // outside this condition, since the sequence would otherwise stop at such a recorder.
    if (block.bytes[0] < 0xFF) {
        m_host.GetRecorderInfo().SetPatientInfo(&block);
        m_host.GetNotifier().OnGetPatient(Face());
    }
    m_host.Request(kCmdGetChannelKValue, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetChannelKValueReply(CVY7Message& frame) {
    if (!HasLength(frame, _IndexItemD::kSize + CVY7Message::kOverhead))
        return nullptr;
    _IndexItemD block;
    // The factors are decoded one at a time into a local block. If a read fails, the handler
    // returns before the setter, so no half-filled set is ever stored.
    for (float& factor : block.factors) {
        unsigned int bits = 0;
        if (!frame.TryReadUnsignedInt(bits))
            return nullptr;
        factor = DecodeFloat(bits);
    }
    m_host.GetRecorderInfo().SetChannelKValue(&block);
    m_host.GetNotifier().OnGetChannelKValue(Face());
    m_host.Request(kCmdGetChannelConfig, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::GetChannelConfigReply(CVY7Message& frame) {
    constexpr int kCount = CVY7RecorderInfo::kChannelCount;
    if (!HasLength(frame, kCount * 2 + CVY7Message::kOverhead))
        return nullptr;
    CVY7RecorderInfo& info = m_host.GetRecorderInfo();
    // Only the first configuration is stored and announced; a later reply leaves the channel list
    // alone. The upload is requested in both cases.
    if (!info.HasChannelConfig()) {
        unsigned short codes[kCount] = {};
        for (unsigned short& code : codes) {
            if (!frame.TryReadUnsignedShort(code))
                return nullptr;
        }
        info.SetChannelConfig(codes, kCount);
        m_host.GetNotifier().OnGetChannelConfig(Face());
    }
    m_host.Request(kCmdStartAutoUpload, 1);
    return nullptr;
}

CVY7Message* CVY7Parser::GetElectrodeImpedanceReply(CVY7Message& frame) {
    constexpr int kCount = CVY7RecorderInfo::kImpedanceCount;
    unsigned char values[kCount] = {};
    if (!HasLength(frame, kCount + CVY7Message::kOverhead) || !frame.TryReadBytes(values, kCount))
        return nullptr;
    CVY7RecorderInfo& info = m_host.GetRecorderInfo();
    info.SetElectrodeImpedance(values);
    // A state reply stores 0 to 255, so -1 cannot have come from one. In that case the state is
    // requested, which can start the connect sequence, and the impedance values are kept but not
    // announced.
    if (info.GetState() == -1)
        m_host.Request(kCmdGetState, 0);
    else
        m_host.GetNotifier().OnGetElectrodeImpedance(Face());
    return nullptr;
}

CVY7Message* CVY7Parser::SetTimeReply(CVY7Message& frame) {
    // The result is not passed on to anyone. The call still matters because it counts a reply of
    // the wrong length as ignored.
    Status(frame);
    return nullptr;
}

CVY7Message* CVY7Parser::BiologicalCalibrationReply(CVY7Message& frame) {
    const int status = Status(frame);
    // Any status other than 0 counts as success here and in the record and waveform replies. The
    // patient and upload replies accept only 1, so a status of 2 is a success here and a failure
    // there.
    if (status >= 0)
        m_host.GetNotifier().OnBiologicalCalibration(Face(), status > 0 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::SetPatientReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        m_host.GetNotifier().OnSetPatient(Face(), status == 1 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::StopRecordDataReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        m_host.GetNotifier().OnStopRecordData(Face(), status > 0 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::StartRecordDataReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        m_host.GetNotifier().OnStartRecordData(Face(), status > 0 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::StartAutoUploadReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status < 0)
        return nullptr;
    m_host.GetNotifier().OnStartAutoUpload(Face(), status == 1 ? 1 : 0);
    // The first argument tells the host which reply arrived: 0 for the start of the upload and 1
    // for its stop. The window message is posted before the host is told.
    m_host.OnUploadReply(0, status == 1 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::StopAutoUploadReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status < 0)
        return nullptr;
    m_host.GetNotifier().OnStopAutoUpload(Face(), status == 1 ? 1 : 0);
    m_host.OnUploadReply(1, status == 1 ? 1 : 0);
    // With the upload stopped and no state stored, the recorder is asked for its state, and from
    // there the connect sequence can run. A refused stop requests nothing.
    if (status == 1 && m_host.GetRecorderInfo().GetState() == -1)
        m_host.Request(kCmdGetState, 0);
    return nullptr;
}

CVY7Message* CVY7Parser::ImpedanceDetectionReply(CVY7Message& frame) {
    const int status = Status(frame);
    // The raw status goes to the window, so its receiver can see values other than 0 and 1.
    if (status >= 0)
        m_host.GetNotifier().OnImpedanceDetection(Face(), status);
    return nullptr;
}

CVY7Message* CVY7Parser::WaveformCalibrationReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        m_host.GetNotifier().OnWaveformCalibration(Face(), status > 0 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::OtherData1HzReply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7OtherData1Hz::kContentLength + CVY7Message::kOverhead))
        return nullptr;
    // The length is checked first, so a malformed frame cannot trigger these requests. The frame
    // itself is dropped, and the upload starts again at the end of the connect sequence.
    if (!m_host.GetRecorderInfo().HasChannelConfig()) {
        // A recorder that streamed before we read it: stop it and read it first.
        m_host.Request(kCmdStopAutoUpload, 1);
        m_host.Request(kCmdGetState, 0);
        return nullptr;
    }
    CVY7Notifier& notifier = m_host.GetNotifier();
    PostRecord<CVY7OtherData1Hz>(Face(), frame, [&](void* r) { return notifier.OnOtherData1Hz(r); });
    return nullptr;
}

CVY7Message* CVY7Parser::OtherData50HzReply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7OtherData50Hz::kContentLength + CVY7Message::kOverhead))
        return nullptr;
    // There is no check for a channel configuration here, so these frames are posted even before
    // the recorder has been read. The 1 Hz and other-channel frames are the ones that start the
    // reading.
    CVY7Notifier& notifier = m_host.GetNotifier();
    PostRecord<CVY7OtherData50Hz>(Face(), frame, [&](void* r) { return notifier.OnOtherData50Hz(r); });
    return nullptr;
}

CVY7Message* CVY7Parser::EEGECGData24Reply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7EEGECGData24::kContentLength + CVY7Message::kOverhead))
        return nullptr;
    CVY7Notifier& notifier = m_host.GetNotifier();
    PostRecord<CVY7EEGECGData24>(Face(), frame, [&](void* r) { return notifier.OnEEGECGData24(r); });
    return nullptr;
}

CVY7Message* CVY7Parser::EEGECGDataReply(CVY7Message& frame) {
    const unsigned model = m_host.GetRecorderInfo().GetModel();
    // These frames are accepted from three models only; kDeviceJ8 and a model that is not yet
    // known are turned away. The check returns before HasLength, which counts too, so a rejected
    // frame is counted once.
    if (model != kDeviceJ8Plus && model != kDeviceJ8Elite && model != kDeviceJ8Pro) {
        m_host.CountIgnoredFrame();
        return nullptr;
    }
    if (!HasLength(frame, CVY7EEGECGData16::kContentLength + CVY7Message::kOverhead))
        return nullptr;
    CVY7Notifier& notifier = m_host.GetNotifier();
    PostRecord<CVY7EEGECGData16>(Face(), frame, [&](void* r) { return notifier.OnEEGECGData(r); });
    return nullptr;
}

CVY7Message* CVY7Parser::OtherDataReply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7OtherData::kContentLength + CVY7Message::kOverhead))
        return nullptr;
    // As with the 1 Hz frame, data from a recorder that has not been read yet stops the upload and
    // asks for the state. Whichever of the two kinds arrives first starts the reading.
    if (!m_host.GetRecorderInfo().HasChannelConfig()) {
        m_host.Request(kCmdStopAutoUpload, 0);
        m_host.Request(kCmdGetState, 0);
        return nullptr;
    }
    CVY7Notifier& notifier = m_host.GetNotifier();
    PostRecord<CVY7OtherData>(Face(), frame, [&](void* r) { return notifier.OnOtherData(r); });
    return nullptr;
}

} // namespace QEL::Comm::VY7
