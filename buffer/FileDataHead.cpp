/*
 * Turns a file head into its 512 bytes and back, and works out from its fields how stored samples
 * are to be read: their shift in time, their physical step, and whether they come after DC
 * removal. Encode and Decode go through the same offsets and byte helpers, so a new field has to
 * enter both of them and the chain of asserts. Decode tests only the length and caps the fill
 * count; ChannelHeadFault judges a channel head's content as a separate step. Text stays in code
 * page bytes in the fields and is converted only in the accessors.
 */
#include "buffer/FileDataHead.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CEncoding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace QEL::VY7::Buffer {

namespace {

using H = FileDataHead;

// What the writers of heads without a stated shift did (StoredSampleShift).
constexpr int kLegacyStatusRate = 50;
constexpr int kLegacyLiveShift = 16;
constexpr std::int32_t kTimeKindCard = 2;
constexpr int kLegacyCardRate = 250;
// Negative because these samples were taken before their place in the index: 17 samples at 250 Hz
// are 68 ms.
constexpr int kLegacyCardShift = -17;

// Each field starts where the previous one ends, and the last reserved area
// ends exactly at 512: the offsets are the layout.
static_assert(H::kOffVersion == H::kOffMagic + 4);
static_assert(H::kOffHeadSize == H::kOffVersion + 4);
static_assert(H::kOffCreateTime == H::kOffHeadSize + 4);
static_assert(H::kOffDeviceType == H::kOffCreateTime + _DateTime::kSize);
static_assert(H::kOffDeviceType2 == H::kOffDeviceType + 4);
static_assert(H::kOffDeviceId == H::kOffDeviceType2 + 4);
static_assert(H::kOffReserved1 == H::kOffDeviceId + sizeof(H::deviceId));
static_assert(H::kOffTimeKind == H::kOffReserved1 + 32);
static_assert(H::kOffDataId == H::kOffTimeKind + 4);
static_assert(H::kOffFrequency == H::kOffDataId + 4);
static_assert(H::kOffBytesPerSample == H::kOffFrequency + 2);
static_assert(H::kOffLiveMark == H::kOffBytesPerSample + 1);
static_assert(H::kOffConvertCoef == H::kOffLiveMark + 1);
static_assert(H::kOffZoom == H::kOffConvertCoef + 8);
static_assert(H::kOffLabel == H::kOffZoom + 8);
static_assert(H::kOffUnit == H::kOffLabel + sizeof(H::label));
static_assert(H::kOffDigitalMax == H::kOffUnit + sizeof(H::unit));
static_assert(H::kOffDigitalMin == H::kOffDigitalMax + 4);
static_assert(H::kOffPhysicalMax == H::kOffDigitalMin + 4);
static_assert(H::kOffPhysicalMin == H::kOffPhysicalMax + 4);
static_assert(H::kOffHighPass == H::kOffPhysicalMin + 4);
static_assert(H::kOffLowPass == H::kOffHighPass + 8);
static_assert(H::kOffNotch == H::kOffLowPass + 8);
static_assert(H::kOffDeviceStartTime == H::kOffNotch + 8);
static_assert(H::kOffLocalStartTime == H::kOffDeviceStartTime + _DateTime::kSize);
static_assert(H::kOffAlignOffset == H::kOffLocalStartTime + _DateTime::kSize);
// The two-byte offset before it puts this double at 226, no multiple of 8, which is why fields are
// moved byte by byte and not through a cast pointer.
static_assert(H::kOffEdfPhysicalMax == H::kOffAlignOffset + 2);
static_assert(H::kOffEdfPhysicalMin == H::kOffEdfPhysicalMax + 8);
static_assert(H::kOffSampleShiftMark == H::kOffEdfPhysicalMin + 8);
// The mark is one byte but the shift starts two further on; the byte between, 243, is written as
// zero and not read.
static_assert(H::kOffSampleShift == H::kOffSampleShiftMark + 2);
static_assert(H::kOffEndMark == H::kOffSampleShift + 2);
static_assert(H::kOffUnmarkedFillCount == H::kOffEndMark + 1);
static_assert(H::kOffUnmarkedFills == H::kOffUnmarkedFillCount + 1);
// 32 stretches of two 32-bit numbers take 256 bytes, 248 to 503, which leaves 504 to 511 reserved.
// Raising kMaxUnmarkedFills breaks the sum to 512 below.
static_assert(H::kOffReserved2 == H::kOffUnmarkedFills + H::kMaxUnmarkedFills * 8);
static_assert(H::kOffReserved2 + H::kReserved2Size == H::kSize);

// Lowest byte first whatever the machine's own order. A negative value is sign-extended by the
// widening and only its low bytes are kept: -17 as 16 bits goes out as EF FF.
template <typename U>
void Put(unsigned char* p, U value) {
    for (std::size_t i = 0; i < sizeof(U); ++i)
        p[i] = static_cast<unsigned char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
}

// The caller names U, which sets how many bytes are read. Each byte is widened to 64 bits before
// the shift, since shifting an int by 32 or more is undefined; the final cast brings the sign
// back, so EF FF read as 16 bits is -17 again.
template <typename U>
U Get(const unsigned char* p) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return static_cast<U>(v);
}

// The bit pattern travels as an integer, so the value comes back exactly and shares the byte order
// of the other fields.
void PutDouble(unsigned char* p, double value) {
    Put<std::uint64_t>(p, std::bit_cast<std::uint64_t>(value));
}

double GetDouble(const unsigned char* p) {
    return std::bit_cast<double>(Get<std::uint64_t>(p));
}

// Eight bytes: two for the year and one for each other part. GetDate has to keep the same order.
void PutDate(unsigned char* p, const _DateTime& d) {
    Put<std::uint16_t>(p, d.year);
    p[2] = d.month;
    p[3] = d.day;
    p[4] = d.hour;
    p[5] = d.minute;
    p[6] = d.second;
    p[7] = d.dayOfWeek;
}

_DateTime GetDate(const unsigned char* p) {
    _DateTime d;
    d.year = Get<std::uint16_t>(p);
    d.month = p[2];
    d.day = p[3];
    d.hour = p[4];
    d.minute = p[5];
    d.second = p[6];
    d.dayOfWeek = p[7];
    return d;
}

// strnlen stops at the field's size, so a field filled to its last byte without a NUL is not read
// past its end.
template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
    std::string ansi(field, strnlen(field, N));
    return QEL::Util::CEncoding().MultiByteToWideChar(ansi);
}

template <std::size_t N>
void SetText(char (&field)[N], const std::string& utf8) {
    std::string ansi = QEL::Util::CEncoding().WideCharToMultiByte(utf8);
    // Clears the whole field first, so a shorter text leaves no tail of the old one and the last
    // byte stays NUL.
    std::memset(field, 0, N);
    std::memcpy(field, ansi.data(), std::min(ansi.size(), N - 1));
}

} // namespace

void FileDataHead::Encode(unsigned char* out) const {
    // Reserved areas, the byte at 243 and unused fill slots get their zeros here, since nothing
    // below writes them. Decode does not read the reserved areas, so whatever a file held there is
    // gone once its head is decoded and encoded again.
    std::memset(out, 0, kSize);
    Put<std::uint32_t>(out + kOffMagic, magic);
    Put<std::int32_t>(out + kOffVersion, version);
    Put<std::int32_t>(out + kOffHeadSize, headSize);
    PutDate(out + kOffCreateTime, createTime);
    Put<std::int32_t>(out + kOffDeviceType, deviceType);
    Put<std::int32_t>(out + kOffDeviceType2, deviceType2);
    std::memcpy(out + kOffDeviceId, deviceId, sizeof(deviceId));
    Put<std::int32_t>(out + kOffTimeKind, timeKind);
    Put<std::uint32_t>(out + kOffDataId, dataID);
    Put<std::uint16_t>(out + kOffFrequency, frequency);
    out[kOffBytesPerSample] = bytesPerSample;
    out[kOffLiveMark] = liveMark;
    PutDouble(out + kOffConvertCoef, convertCoef);
    PutDouble(out + kOffZoom, zoom);
    std::memcpy(out + kOffLabel, label, sizeof(label));
    std::memcpy(out + kOffUnit, unit, sizeof(unit));
    Put<std::int32_t>(out + kOffDigitalMax, digitalMax);
    Put<std::int32_t>(out + kOffDigitalMin, digitalMin);
    Put<std::int32_t>(out + kOffPhysicalMax, physicalMax);
    Put<std::int32_t>(out + kOffPhysicalMin, physicalMin);
    PutDouble(out + kOffHighPass, highPass);
    PutDouble(out + kOffLowPass, lowPass);
    PutDouble(out + kOffNotch, notch);
    PutDate(out + kOffDeviceStartTime, deviceStartTime);
    PutDate(out + kOffLocalStartTime, localStartTime);
    Put<std::uint16_t>(out + kOffAlignOffset, alignOffset);
    PutDouble(out + kOffEdfPhysicalMax, edfPhysicalMax);
    PutDouble(out + kOffEdfPhysicalMin, edfPhysicalMin);
    out[kOffSampleShiftMark] = sampleShiftMark;
    Put<std::int16_t>(out + kOffSampleShift, sampleShift);
    out[kOffEndMark] = endMark;
    // The count is a byte and could say up to 255; without the cut the loop would run past the
    // array and past the 512 bytes. The cut count is also the one written, so it matches the
    // stretches that follow.
    const int fills = std::min<int>(unmarkedFillCount, kMaxUnmarkedFills);
    out[kOffUnmarkedFillCount] = static_cast<unsigned char>(fills);
    for (int i = 0; i < fills; ++i) {
        Put<std::int32_t>(out + kOffUnmarkedFills + 8 * i, unmarkedFills[i][0]);
        Put<std::int32_t>(out + kOffUnmarkedFills + 8 * i + 4, unmarkedFills[i][1]);
    }
}

int FileDataHead::Decode(const unsigned char* in, int length, FileDataHead& head) {
    if (in == nullptr || length < kSize)
        return 0;
    // Starting from a fresh head leaves the fill slots above the count at zero instead of holding
    // what the caller's head had. The caller's head is replaced only at the end, and stays
    // untouched when the input is null or short.
    FileDataHead h;
    h.magic = Get<std::uint32_t>(in + kOffMagic);
    h.version = Get<std::int32_t>(in + kOffVersion);
    h.headSize = Get<std::int32_t>(in + kOffHeadSize);
    h.createTime = GetDate(in + kOffCreateTime);
    h.deviceType = Get<std::int32_t>(in + kOffDeviceType);
    h.deviceType2 = Get<std::int32_t>(in + kOffDeviceType2);
    std::memcpy(h.deviceId, in + kOffDeviceId, sizeof(h.deviceId));
    h.timeKind = Get<std::int32_t>(in + kOffTimeKind);
    h.dataID = Get<std::uint32_t>(in + kOffDataId);
    h.frequency = Get<std::uint16_t>(in + kOffFrequency);
    h.bytesPerSample = in[kOffBytesPerSample];
    h.liveMark = in[kOffLiveMark];
    h.convertCoef = GetDouble(in + kOffConvertCoef);
    h.zoom = GetDouble(in + kOffZoom);
    std::memcpy(h.label, in + kOffLabel, sizeof(h.label));
    std::memcpy(h.unit, in + kOffUnit, sizeof(h.unit));
    h.digitalMax = Get<std::int32_t>(in + kOffDigitalMax);
    h.digitalMin = Get<std::int32_t>(in + kOffDigitalMin);
    h.physicalMax = Get<std::int32_t>(in + kOffPhysicalMax);
    h.physicalMin = Get<std::int32_t>(in + kOffPhysicalMin);
    h.highPass = GetDouble(in + kOffHighPass);
    h.lowPass = GetDouble(in + kOffLowPass);
    h.notch = GetDouble(in + kOffNotch);
    h.deviceStartTime = GetDate(in + kOffDeviceStartTime);
    h.localStartTime = GetDate(in + kOffLocalStartTime);
    h.alignOffset = Get<std::uint16_t>(in + kOffAlignOffset);
    h.edfPhysicalMax = GetDouble(in + kOffEdfPhysicalMax);
    h.edfPhysicalMin = GetDouble(in + kOffEdfPhysicalMin);
    h.sampleShiftMark = in[kOffSampleShiftMark];
    h.sampleShift = Get<std::int16_t>(in + kOffSampleShift);
    h.endMark = in[kOffEndMark];
    // The count comes from the file: a byte of 200 is read as 32, which keeps the loop inside the
    // array.
    h.unmarkedFillCount = std::min<std::uint8_t>(in[kOffUnmarkedFillCount], kMaxUnmarkedFills);
    for (int i = 0; i < h.unmarkedFillCount; ++i) {
        h.unmarkedFills[i][0] = Get<std::int32_t>(in + kOffUnmarkedFills + 8 * i);
        h.unmarkedFills[i][1] = Get<std::int32_t>(in + kOffUnmarkedFills + 8 * i + 4);
    }
    head = h;
    return 1;
}

int FileDataHead::StoredSampleShift(int rate) const {
    // Also keeps the clamp at the end valid, as its lower bound must not exceed the upper one.
    if (rate <= 0)
        return 0;
    int shift = 0;
    // The mark decides, not the value: a writer that states 0 gets 0 and does not fall through to
    // the 16 of older live heads.
    if (sampleShiftMark == kShiftStated)
        shift = sampleShift;
    else if (liveMark == kLiveMark && rate > kLegacyStatusRate)
        shift = kLegacyLiveShift;
    else if (timeKind == kTimeKindCard && IsVY7(static_cast<unsigned int>(deviceType)) &&
             rate == kLegacyCardRate)
        shift = kLegacyCardShift;
    // Holds the shift to one second either way: a stated 16 on a channel of 10 samples per second
    // becomes 10.
    return std::clamp(shift, -rate, rate);
}

// The same two kinds of writer as in StoredSampleShift's fallback rules, but without the rate: a
// live channel at 50 Hz has no assumed shift and still counts as after DC removal.
bool FileDataHead::IsAfterDcRemoval() const {
    return liveMark == kLiveMark ||
           (timeKind == kTimeKindCard && IsVY7(static_cast<unsigned int>(deviceType)));
}

double FileDataHead::PhysicalStep() const {
    // A zoom of 0, the default of a head that never set it, counts as 1 so that it does not wipe
    // out the scale.
    const double factor = convertCoef * (zoom > 0.0 ? zoom : 1.0);
    if (timeKind == kTimeKindEdfImport) {
        // With a convertCoef of -4 and no zoom the step is -0.25. The zero test avoids the
        // division; the finite test below catches a NaN factor and one so small that its inverse
        // overflows.
        const double step = factor != 0.0 ? 1.0 / factor : 0.0;
        return std::isfinite(step) ? step : 0.0;
    }
    // Outside EDF imports a negative factor is no usable scale either and gives 0, so callers have
    // to expect 0 before dividing by the step.
    return std::isfinite(factor) && factor > 0.0 ? factor : 0.0;
}

// Sets the mark along with the value, because StoredSampleShift ignores sampleShift without it.
// Only the 16-bit range is enforced here, 40000 becoming 32767; the limit of one second needs the
// rate and is applied on reading.
void FileDataHead::StateSampleShift(int samples) {
    sampleShiftMark = kShiftStated;
    sampleShift = static_cast<std::int16_t>(std::clamp<int>(samples, INT16_MIN, INT16_MAX));
}

// Leaves the channel's own fields alone: code, rate, sample size, scale, texts, filters and stated
// shift, and also the end mark and the fills. The kind, the live mark and the device type do come
// over, and they choose the fallback shift of a head that states none.
void FileDataHead::TakeRecordingFields(const FileDataHead& recording) {
    version = recording.version;
    createTime = recording.createTime;
    deviceType = recording.deviceType;
    deviceType2 = recording.deviceType2;
    std::memcpy(deviceId, recording.deviceId, sizeof(deviceId));
    timeKind = recording.timeKind;
    liveMark = recording.liveMark;
    deviceStartTime = recording.deviceStartTime;
    localStartTime = recording.localStartTime;
    alignOffset = recording.alignOffset;
}

// Returns the first fault found. The recording mark is tested first, since without it the other
// fields mean nothing.
std::string FileDataHead::ChannelHeadFault(std::uint32_t listedCode, int listedFrequency,
                                           bool oldLayout) const {
    if (magic != kMagic)
        return "no recording mark";
    if (headSize != kSize)
        return "head size " + std::to_string(headSize) + " where the store writes " + std::to_string(kSize);
    if (dataID != listedCode)
        return "channel code " + std::to_string(dataID) + " where the channel list names " +
               std::to_string(listedCode);
    // Mark, head size and channel code are tested for both layouts; only the tests below depend on
    // fields the old one lacks.
    if (oldLayout)
        return {};
    // The test against 1 is needed besides the comparison: a head and a list that both say 0 would
    // agree.
    if (frequency < 1 || frequency != listedFrequency)
        return "rate " + std::to_string(frequency) + " Hz where the channel list names " +
               std::to_string(listedFrequency) + " Hz";
    if (bytesPerSample != 2)
        return std::to_string(bytesPerSample) + " bytes per sample where the store writes 2";
    return {};
}

std::string FileDataHead::GetDeviceId() const {
    return TextOf(deviceId);
}
std::string FileDataHead::GetLabel() const {
    return TextOf(label);
}
std::string FileDataHead::GetUnit() const {
    return TextOf(unit);
}
void FileDataHead::SetDeviceId(const std::string& utf8) {
    SetText(deviceId, utf8);
}
void FileDataHead::SetLabel(const std::string& utf8) {
    SetText(label, utf8);
}
// The limit counts code page bytes after conversion, not characters: a unit keeps at most 15, a
// label or device id 31, and the rest is cut without notice.
void FileDataHead::SetUnit(const std::string& utf8) {
    SetText(unit, utf8);
}

} // namespace QEL::VY7::Buffer
