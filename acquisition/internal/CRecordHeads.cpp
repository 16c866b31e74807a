/*
 * Fills channel heads in memory and returns them by value; storing them is left to the caller.
 * Recorder heads and ventilator heads both start from BaseHead, which sets the identity, the
 * serial number and the three dates, turning each OLE date into the head's own date form. Each
 * maker then adds its device type, channel code, rate, scale and texts.
 */
#include "acquisition/internal/CRecordHeads.h"

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "signalprep/SignalPrep.h"

namespace QEL::DAq::internal {

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

constexpr int kHeadVersion = 2;
constexpr std::uint8_t kBytesPerSample = 2;
constexpr std::int32_t kVentilatorDevice = 0x10000;

FileDataHead BaseHead(const std::string& serial, double created, double deviceStart, double localStart) {
    FileDataHead head;
    head.magic = FileDataHead::kMagic;
    head.version = kHeadVersion;
    head.headSize = FileDataHead::kSize;
    head.createTime = CKXBuffer::GetVY7DateTime(created);
    head.SetDeviceId(serial);
    head.timeKind = FileDataHead::kTimeKindLive;
    head.bytesPerSample = kBytesPerSample;
    head.deviceStartTime = CKXBuffer::GetVY7DateTime(deviceStart);
    head.localStartTime = CKXBuffer::GetVY7DateTime(localStart);
    return head;
}

} // namespace

FileDataHead MakeRecorderHead(const QEL::VY7::Entity::ChannelInfo& info, unsigned deviceType,
                              const std::string& serial, double created, double deviceStart,
                              double localStart, int sampleShift) {
    FileDataHead head = BaseHead(serial, created, deviceStart, localStart);
    // The recorder's model code, as card imports write it: every reader then
    // scales a live night as the recorder family's.
    head.deviceType = static_cast<std::int32_t>(deviceType);
    head.dataID = static_cast<std::uint32_t>(info.WaveNumber);
    head.frequency = static_cast<std::uint16_t>(info.WaveSampleFrequency);
    head.liveMark = FileDataHead::kLiveMark;
    head.StateSampleShift(sampleShift);
    const int zoom = DataPrep_Convert_GetZoomVal(info.WaveNumber);
    head.zoom = zoom;
    // The zoom is divided out of K: with K 0.5 and zoom 10 the factor is 0.05. A zoom of 0 leaves
    // K whole, which avoids a division by zero.
    head.convertCoef = zoom != 0 ? info.K / zoom : info.K;
    head.SetLabel(info.WaveName);
    head.SetUnit(info.DataUnit);
    head.digitalMax = head.digitalMin = head.physicalMax = head.physicalMin = -1;
    head.highPass = info.HighPassFrequencyCurrent;
    head.lowPass = info.LowPassFrequencyCurrent;
    // Just the flag value 1 counts as on; any other value, -1 included, writes 0.0.
    head.notch = info.NotchFilterFlagCurrent == 1 ? 1.0 : 0.0;
    return head;
}

FileDataHead MakeVentilatorHead(const QEL::Vtlt::Device::VtltSeries& series, const std::string& serial,
                                double created, double deviceStart, double localStart, int tickOffsetMs) {
    FileDataHead head = BaseHead(serial, created, deviceStart, localStart);
    head.deviceType = kVentilatorDevice;
    head.deviceType2 = kVentilatorDevice;
    head.dataID = series.channel;
    head.frequency = static_cast<std::uint16_t>(series.samples);
    // The samples as received; their step and sign are the record's description's.
    head.convertCoef = 1.0;
    head.zoom = 1.0;
    head.SetLabel(GetChannelLabel(series.channel));
    head.SetUnit(series.unit);
    // The signed offset travels in an unsigned field as its two's complement bits: -250 is stored
    // as 65286, and a reader has to cast back to signed 16 bits. Offsets from -32768 to 32767 ms
    // survive this.
    head.alignOffset = static_cast<std::uint16_t>(static_cast<std::int16_t>(tickOffsetMs));
    return head;
}

} // namespace QEL::DAq::internal
