#include "comm/devproto/CVY7Parser.h"

#include "comm/devproto/CCommBuffer.h"
#include "comm/devproto/CVY7Client.h"
#include "comm/devproto/CVY7EEGECGData.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>

namespace QEL::Comm {
template class CCommBuffer<VY7::CVY7EEGECGData16>;
}

namespace QEL::Comm::VY7 {

using namespace QEL::VY7::Device;

namespace {

constexpr int kStatusFrameLength = 9;

float DecodeFloat(std::uint32_t bits) {
    float value = 0;
    static_assert(sizeof(value) == sizeof(bits));
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

QEL::Win32::SYSTEMTIME LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    QEL::Win32::SYSTEMTIME time;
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

// Takes a record, fills it from the frame's content and posts it; a record
// that cannot be posted goes straight back to its pool.
template <typename Record, typename Post>
void PostRecord(CVY7Client& client, CVY7Message& frame, Post post) {
    Record* record = CCommBuffer<Record>::GetInstance()->GetBuffer();
    if (record == nullptr)
        return;
    record->client = static_cast<CIVY7Client*>(&client);
    if (!frame.TryReadBytes(record->content, Record::kContentLength)) {
        record->Release();
        return;
    }
    if constexpr (std::is_same_v<Record, CVY7OtherData1Hz>)
        record->arrivalTime = LocalNow();
    if (!post(record))
        record->Release();
}

} // namespace

CVY7Message* CVY7Parser::Parse(CVY7Message* frame) {
    if (frame == nullptr || frame->ReadableBytes() < CVY7Message::kOverhead)
        return nullptr;
    CVY7Message& f = *frame;
    switch (f.GetCommand()) {
        case 0x8140:
            return GetStateReply(f);
        case 0x8111:
            return GetModelReply(f);
        case 0x8143:
            return GetSNReply(f);
        case 0x814B:
            return GetGUIDReply(f);
        case 0x8112:
            return GetSoftwareVersionReply(f);
        case 0x8141:
            return GetUsageReply(f);
        case 0x814A:
            return GetFlagReply(f);
        case 0x814C:
            return GetConfigReply(f);
        case 0x814D:
            return GetSetupReply(f);
        case 0x8150:
            return GetPatientReply(f);
        case 0x814E:
            return GetChannelKValueReply(f);
        case 0x8148:
            return GetChannelConfigReply(f);
        case 0x8147:
            return GetElectrodeImpedanceReply(f);
        case 0x8240:
            return SetTimeReply(f);
        case 0x8242:
            return BiologicalCalibrationReply(f);
        case 0x8246:
            return SetPatientReply(f);
        case 0x8341:
            return StopRecordDataReply(f);
        case 0x8342:
            return StartRecordDataReply(f);
        case 0x8343:
            return StartAutoUploadReply(f);
        case 0x8344:
            return StopAutoUploadReply(f);
        case 0x8345:
            return ImpedanceDetectionReply(f);
        case 0x8346:
            return WaveformCalibrationReply(f);
        case 0xBF40:
            return EEGECGDataReply(f);
        case 0xBF41:
            return OtherDataReply(f);
        case 0xBF42:
            return EEGECGData24Reply(f);
        case 0xBF43:
            return OtherData50HzReply(f);
        case 0xBF44:
            return OtherData1HzReply(f);
        default:
            client.CountIgnoredFrame();
            return nullptr;
    }
}

bool CVY7Parser::HasLength(CVY7Message& frame, int length) {
    if (frame.ReadableBytes() != length) {
        client.CountIgnoredFrame();
        return false;
    }
    frame.SetReaderIndex(frame.GetReaderIndex() + CVY7Message::kHeaderLength);
    return true;
}

int CVY7Parser::Status(CVY7Message& frame) {
    unsigned char status = 0;
    if (!HasLength(frame, kStatusFrameLength) || !frame.TryReadByte(status))
        return -1;
    return status;
}

std::string CVY7Parser::ContentText(CVY7Message& frame) {
    const int length = frame.GetContentLength();
    std::string text;
    unsigned char c = 0;
    for (int i = 0; i < length && frame.TryReadByte(c); ++i) {
        if (c == 0)
            break; // the recorder pads with NUL; the text ends there
        text.push_back(static_cast<char>(c));
    }
    return text;
}

CVY7Message* CVY7Parser::GetStateReply(CVY7Message& frame) {
    unsigned char state = 0;
    if (!HasLength(frame, 9) || !frame.TryReadByte(state))
        return nullptr;
    client.SetState(state);
    client.GetNotifier().OnGetState(static_cast<CIVY7Client*>(&client));
    if (!client.HasChannelConfig())
        client.RequestModel();
    return nullptr;
}

CVY7Message* CVY7Parser::GetModelReply(CVY7Message& frame) {
    unsigned char index = 0;
    if (!HasLength(frame, 12) || !frame.TrySkipBytes(2) || !frame.TryReadByte(index))
        return nullptr;
    client.SetModel(index <= 3 ? 0x60001u + index : 0u);
    client.GetNotifier().OnGetModel(static_cast<CIVY7Client*>(&client));
    client.RequestSN();
    return nullptr;
}

CVY7Message* CVY7Parser::GetSNReply(CVY7Message& frame) {
    if (frame.ReadableBytes() > 28) {
        client.CountIgnoredFrame();
        return nullptr;
    }
    frame.SetReaderIndex(frame.GetReaderIndex() + CVY7Message::kHeaderLength);
    client.SetSN(ContentText(frame));
    client.GetNotifier().OnGetSN(static_cast<CIVY7Client*>(&client));
    client.RequestGUID();
    return nullptr;
}

CVY7Message* CVY7Parser::GetGUIDReply(CVY7Message& frame) {
    if (!HasLength(frame, 44))
        return nullptr;
    client.SetGUID(ContentText(frame));
    client.GetNotifier().OnGetGUID(static_cast<CIVY7Client*>(&client));
    client.RequestSoftwareVersion();
    return nullptr;
}

CVY7Message* CVY7Parser::GetSoftwareVersionReply(CVY7Message& frame) {
    if (frame.ReadableBytes() > 28) {
        client.CountIgnoredFrame();
        return nullptr;
    }
    frame.SetReaderIndex(frame.GetReaderIndex() + CVY7Message::kHeaderLength);
    client.SetSoftwareVersion(ContentText(frame));
    client.GetNotifier().OnGetSoftwareVersion(static_cast<CIVY7Client*>(&client));
    client.RequestUsage();
    return nullptr;
}

CVY7Message* CVY7Parser::GetUsageReply(CVY7Message& frame) {
    unsigned short count = 0;
    int time = 0;
    if (!HasLength(frame, 14) || !frame.TryReadUnsignedShort(count) || !frame.TryReadInt(time))
        return nullptr;
    client.SetUsageCount(count);
    client.SetUsageTime(time);
    client.GetNotifier().OnGetUsage(static_cast<CIVY7Client*>(&client));
    client.RequestFlag();
    return nullptr;
}

CVY7Message* CVY7Parser::GetFlagReply(CVY7Message& frame) {
    _SysFlag block;
    if (!HasLength(frame, _SysFlag::kSize + 8) || !frame.TryReadBytes(block.bytes, _SysFlag::kSize))
        return nullptr;
    client.SetFlag(&block);
    client.GetNotifier().OnGetFlag(static_cast<CIVY7Client*>(&client));
    client.RequestConfig();
    return nullptr;
}

CVY7Message* CVY7Parser::GetConfigReply(CVY7Message& frame) {
    _System_Config block;
    if (!HasLength(frame, _System_Config::kSize + 8) ||
        !frame.TryReadBytes(block.bytes, _System_Config::kSize))
        return nullptr;
    client.SetConfig(&block);
    client.GetNotifier().OnGetConfig(static_cast<CIVY7Client*>(&client));
    client.RequestSetup();
    return nullptr;
}

CVY7Message* CVY7Parser::GetSetupReply(CVY7Message& frame) {
    unsigned char battery = 0;
    if (!HasLength(frame, 9) || !frame.TryReadByte(battery))
        return nullptr;
    client.SetBatteryType(battery);
    client.GetNotifier().OnGetSetup(static_cast<CIVY7Client*>(&client));
    client.RequestPatientInfo();
    return nullptr;
}

CVY7Message* CVY7Parser::GetPatientReply(CVY7Message& frame) {
    _PatientInfoB block;
    if (!HasLength(frame, _PatientInfoB::kSize + 8) || !frame.TryReadBytes(block.bytes, _PatientInfoB::kSize))
        return nullptr;
    if (block.bytes[0] < 0xFF) {
        client.SetPatientInfo(&block);
        client.GetNotifier().OnGetPatient(static_cast<CIVY7Client*>(&client));
    }
    client.RequestKValue();
    return nullptr;
}

CVY7Message* CVY7Parser::GetChannelKValueReply(CVY7Message& frame) {
    if (!HasLength(frame, _IndexItemD::kSize + 8))
        return nullptr;
    _IndexItemD block;
    for (float& factor : block.factors) {
        unsigned int bits = 0;
        if (!frame.TryReadUnsignedInt(bits))
            return nullptr;
        factor = DecodeFloat(bits);
    }
    client.SetChannelKValue(&block);
    client.GetNotifier().OnGetChannelKValue(static_cast<CIVY7Client*>(&client));
    client.RequestChannelConfig();
    return nullptr;
}

CVY7Message* CVY7Parser::GetChannelConfigReply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7Client::kChannelCount * 2 + 8))
        return nullptr;
    if (!client.HasChannelConfig()) {
        unsigned short codes[CVY7Client::kChannelCount] = {};
        for (unsigned short& code : codes) {
            if (!frame.TryReadUnsignedShort(code))
                return nullptr;
        }
        client.SetChannelConfig(codes, CVY7Client::kChannelCount);
        client.GetNotifier().OnGetChannelConfig(static_cast<CIVY7Client*>(&client));
    }
    client.StartAutoUpload(1);
    return nullptr;
}

CVY7Message* CVY7Parser::GetElectrodeImpedanceReply(CVY7Message& frame) {
    unsigned char values[CVY7Client::kImpedanceCount] = {};
    if (!HasLength(frame, CVY7Client::kImpedanceCount + 8) || !frame.TryReadBytes(values, sizeof(values)))
        return nullptr;
    client.SetElectrodeImpedance(values, CVY7Client::kImpedanceCount);
    if (client.GetState() == -1)
        client.RequestState();
    else
        client.GetNotifier().OnGetElectrodeImpedance(static_cast<CIVY7Client*>(&client));
    return nullptr;
}

CVY7Message* CVY7Parser::SetTimeReply(CVY7Message& frame) {
    Status(frame);
    return nullptr;
}

CVY7Message* CVY7Parser::BiologicalCalibrationReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        client.GetNotifier().OnBiologicalCalibration(static_cast<CIVY7Client*>(&client), status > 0 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::SetPatientReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        client.GetNotifier().OnSetPatient(static_cast<CIVY7Client*>(&client), status == 1 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::StopRecordDataReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        client.GetNotifier().OnStopRecordData(static_cast<CIVY7Client*>(&client), status > 0 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::StartRecordDataReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        client.GetNotifier().OnStartRecordData(static_cast<CIVY7Client*>(&client), status > 0 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::StartAutoUploadReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status < 0)
        return nullptr;
    client.GetNotifier().OnStartAutoUpload(static_cast<CIVY7Client*>(&client), status == 1 ? 1 : 0);
    client.OnUploadReply(0, status == 1 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::StopAutoUploadReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status < 0)
        return nullptr;
    client.GetNotifier().OnStopAutoUpload(static_cast<CIVY7Client*>(&client), status == 1 ? 1 : 0);
    client.OnUploadReply(1, status == 1 ? 1 : 0);
    if (status == 1 && client.GetState() == -1)
        client.RequestState();
    return nullptr;
}

CVY7Message* CVY7Parser::ImpedanceDetectionReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        client.GetNotifier().OnImpedanceDetection(static_cast<CIVY7Client*>(&client), status);
    return nullptr;
}

CVY7Message* CVY7Parser::WaveformCalibrationReply(CVY7Message& frame) {
    const int status = Status(frame);
    if (status >= 0)
        client.GetNotifier().OnWaveformCalibration(static_cast<CIVY7Client*>(&client), status > 0 ? 1 : 0);
    return nullptr;
}

CVY7Message* CVY7Parser::OtherData1HzReply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7OtherData1Hz::kContentLength + 8))
        return nullptr;
    if (!client.HasChannelConfig()) {
        // A recorder that streamed before we read it: stop it and read it first.
        client.StopAutoUpload(1);
        client.RequestState();
        return nullptr;
    }
    PostRecord<CVY7OtherData1Hz>(client, frame,
                                 [&](void* r) { return client.GetNotifier().OnOtherData1Hz(r); });
    return nullptr;
}

CVY7Message* CVY7Parser::OtherData50HzReply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7OtherData50Hz::kContentLength + 8))
        return nullptr;
    PostRecord<CVY7OtherData50Hz>(client, frame,
                                  [&](void* r) { return client.GetNotifier().OnOtherData50Hz(r); });
    return nullptr;
}

CVY7Message* CVY7Parser::EEGECGData24Reply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7EEGECGData24::kContentLength + 8))
        return nullptr;
    PostRecord<CVY7EEGECGData24>(client, frame,
                                 [&](void* r) { return client.GetNotifier().OnEEGECGData24(r); });
    return nullptr;
}

CVY7Message* CVY7Parser::EEGECGDataReply(CVY7Message& frame) {
    const unsigned model = client.GetModel();
    if (model != 0x60002 && model != 0x60003 && model != 0x60004) {
        client.CountIgnoredFrame();
        return nullptr;
    }
    if (!HasLength(frame, CVY7EEGECGData16::kContentLength + 8))
        return nullptr;
    PostRecord<CVY7EEGECGData16>(client, frame,
                                 [&](void* r) { return client.GetNotifier().OnEEGECGData(r); });
    return nullptr;
}

CVY7Message* CVY7Parser::OtherDataReply(CVY7Message& frame) {
    if (!HasLength(frame, CVY7OtherData::kContentLength + 8))
        return nullptr;
    if (!client.HasChannelConfig()) {
        client.StopAutoUpload(0);
        client.RequestState();
        return nullptr;
    }
    PostRecord<CVY7OtherData>(client, frame, [&](void* r) { return client.GetNotifier().OnOtherData(r); });
    return nullptr;
}

} // namespace QEL::Comm::VY7
