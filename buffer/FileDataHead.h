#pragma once
// The 512-byte head of every channel file and of "Signal.time".
//
// Encoded and decoded field by field at fixed offsets, little-endian; the
// struct's own memory layout never reaches a file. Text fields hold bytes of
// the ANSI code page (NUL-padded); use the text accessors to go through the
// encoding helpers, which always leave room for the terminating NUL.

#include "buffer/_DateTime.h"
#include "buffer/buffer_export.h"

#include <cstdint>
#include <string>

namespace QEL::VY7::Buffer {

struct BUFFER_EXPORT FileDataHead {
    static constexpr int kSize = 512;
    static constexpr std::uint32_t kMagic = 0x35107438;

    // Byte offsets in the encoded head.
    static constexpr int kOffMagic = 0;
    static constexpr int kOffVersion = 4;
    static constexpr int kOffHeadSize = 8;
    static constexpr int kOffCreateTime = 12;
    static constexpr int kOffDeviceType = 20;
    static constexpr int kOffDeviceType2 = 24;
    static constexpr int kOffDeviceId = 28;
    static constexpr int kOffReserved1 = 60;
    static constexpr int kOffTimeKind = 92;
    static constexpr int kOffDataId = 96;
    static constexpr int kOffFrequency = 100;
    static constexpr int kOffBytesPerSample = 102;
    static constexpr int kOffLiveMark = 103;
    static constexpr int kOffConvertCoef = 104;
    static constexpr int kOffZoom = 112;
    static constexpr int kOffLabel = 120;
    static constexpr int kOffUnit = 152;
    static constexpr int kOffDigitalMax = 168;
    static constexpr int kOffDigitalMin = 172;
    static constexpr int kOffPhysicalMax = 176;
    static constexpr int kOffPhysicalMin = 180;
    static constexpr int kOffHighPass = 184;
    static constexpr int kOffLowPass = 192;
    static constexpr int kOffNotch = 200;
    static constexpr int kOffDeviceStartTime = 208;
    static constexpr int kOffLocalStartTime = 216;
    static constexpr int kOffAlignOffset = 224;
    static constexpr int kOffEdfPhysicalMax = 226;
    static constexpr int kOffEdfPhysicalMin = 234;
    static constexpr int kOffSampleShiftMark = 242;
    static constexpr int kOffSampleShift = 244;
    static constexpr int kOffEndMark = 246;
    static constexpr int kOffUnmarkedFillCount = 247;
    static constexpr int kOffUnmarkedFills = 248;
    // The filled stretches a live recording's time head keeps while
    // "Signal.fill" cannot take them (see CKXBuffer::StoreFilled).
    static constexpr int kMaxUnmarkedFills = 32;
    static constexpr int kOffReserved2 = kOffUnmarkedFills + kMaxUnmarkedFills * 8;
    static constexpr int kReserved2Size = 8;
    // The highest sample rate a channel of this store has: what the head's
    // 16-bit rate field holds. Every rate from 1 to it is written and read back.
    static constexpr int kMaxFrequency = 0xFFFF;
    // timeKind of a live recording on the computer: device and local time.
    static constexpr std::int32_t kTimeKindLive = 3;
    // timeKind of a recording the EDF import made.
    static constexpr std::int32_t kTimeKindEdfImport = 5;
    // liveMark of the recorder's live recordings.
    static constexpr std::uint8_t kLiveMark = 3;
    // sampleShiftMark of a head whose writer states sampleShift.
    static constexpr std::uint8_t kShiftStated = 1;
    // endMark of a live recording's time head once its night ended cleanly.
    static constexpr std::uint8_t kEnded = 1;

    std::uint32_t magic = kMagic;
    std::int32_t version = 0;
    std::int32_t headSize = kSize;
    _DateTime createTime;
    std::int32_t deviceType = 0;
    std::int32_t deviceType2 = 0;
    char deviceId[32] = {};
    std::int32_t timeKind = 0;
    std::uint32_t dataID = 0;
    std::uint16_t frequency = 0;
    std::uint8_t bytesPerSample = 0;
    std::uint8_t liveMark = 0; // 3 (kLiveMark) in live recordings of the recorder
    double convertCoef = 0.0;
    double zoom = 0.0;
    char label[32] = {};
    char unit[16] = {};
    std::int32_t digitalMax = 0;
    std::int32_t digitalMin = 0;
    std::int32_t physicalMax = 0;
    std::int32_t physicalMin = 0;
    double highPass = 0.0;
    double lowPass = 0.0;
    double notch = 0.0;
    _DateTime deviceStartTime;
    _DateTime localStartTime;
    std::uint16_t alignOffset = 0;
    // EDF imports: the file's physical limits as written (the whole-number
    // fields above cut them); 0 in every other head.
    double edfPhysicalMax = 0.0;
    double edfPhysicalMin = 0.0;
    // Writers whose filters move the samples against the time index say by
    // how much: kShiftStated in the mark, the samples in sampleShift (see
    // StoredSampleShift). Heads written before that hold 0 in both.
    std::uint8_t sampleShiftMark = 0;
    std::int16_t sampleShift = 0;
    // The time head of a live recording whose night ended cleanly holds
    // kEnded (see CKXBuffer::MarkEnded); 0 in every other head, and in the
    // time head of a night still recorded or cut off by a crash.
    std::uint8_t endMark = 0;
    // The time head of a live recording: seconds filled while the recorder's
    // link was down that "Signal.fill" could not take yet, as its lines
    // (first device second, count); 0 stretches in every other head.
    std::uint8_t unmarkedFillCount = 0;
    std::int32_t unmarkedFills[kMaxUnmarkedFills][2] = {};

    // Writes the 512 bytes; `out` must hold kSize bytes.
    void Encode(unsigned char* out) const;
    // Reads a head from `length` bytes; 0 when fewer than kSize bytes are given.
    // The magic number is not judged here (see HasMagic).
    static int Decode(const unsigned char* in, int length, FileDataHead& head);

    int HasMagic() const { return magic == kMagic ? 1 : 0; }
    // Why this is no head of the channel the channel list names for its file
    // (code and rate as listed): the recording mark, head size, rate or
    // channel code is not the store's. Empty for a good head. The old layout
    // does not keep rate and sample size in its heads.
    std::string ChannelHeadFault(std::uint32_t listedCode, int listedFrequency, bool oldLayout) const;
    int GetBytesPerSecond() const { return static_cast<int>(frequency) * bytesPerSample; }
    // The one rule for the time of a stored sample: the samples by which the
    // time a sample of this channel was taken lies after its place in the
    // time index (stored sample i of a stretch was taken at sample i + shift
    // of the stretch), for a channel stored at `rate` samples per second.
    // What the writer stated, else what the writers of older heads did: the
    // recorder's live channels above 50 Hz come out of the 33-tap
    // compensation FIR started on their first samples, 16 ahead; the VY7
    // recorders' SD cards passed their 250-Hz channels through it with a
    // history of samples, 17 behind (a notch a settings file added is not
    // known); every other writer stores samples where they were taken. At
    // most one second either way.
    int StoredSampleShift(int rate) const;
    // The writer's statement: `samples` as StoredSampleShift gives it.
    void StateSampleShift(int samples);
    // Whether the writer stored the samples as SignalPrep's DC removal
    // (DataPrep_RemoveDCNew) gave them: the recorder's live recordings and
    // the VY7 recorders' SD cards, read by the card reader.
    bool IsAfterDcRemoval() const;
    // The physical value of one stored step in the channel's unit, for every
    // reader that turns samples into units: zoom x convertCoef, the head's
    // scale factor; but an EDF import's convertCoef counts the other way, its
    // file's digital steps per physical unit (digital span over physical
    // span), so there it is the inverse, negative for a physical range that
    // runs downwards. 0 when the head gives no usable scale.
    double PhysicalStep() const;
    // Takes what every head of one recording shares from `recording`: the
    // device, the kind and the start times.
    void TakeRecordingFields(const FileDataHead& recording);

    // UTF-8 views of the ANSI text fields.
    std::string GetDeviceId() const;
    std::string GetLabel() const;
    std::string GetUnit() const;
    void SetDeviceId(const std::string& utf8);
    void SetLabel(const std::string& utf8);
    void SetUnit(const std::string& utf8);
};

} // namespace QEL::VY7::Buffer
