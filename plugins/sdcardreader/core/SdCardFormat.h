#pragma once
// The VY7 recorders' SD-card files decoded field by field from little-endian
// bytes: index header and records, events, frames and their samples. Pure
// functions over byte spans: nothing here opens a file, so tests and fuzzers
// call them directly. Every reader checks the span's length first; a span too
// short gives an empty or unmarked result, never a read past its end.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace QEL::VY7::Plugins::Sd {

constexpr int kHeaderSize = 2048;
constexpr int kRecordSize = 1024;
constexpr int kFrameSize = 12800;
constexpr int kEventSize = 64;
constexpr int kPatientOffset = 512;
constexpr int kPatientSize = 512;
// Header and one record: the shortest index that is read.
constexpr std::int64_t kMinIndexLength = kHeaderSize + kRecordSize;
constexpr std::uint32_t kOpenEnd = 0xFFFFFFFFu;
constexpr std::uint32_t kNoData = 0xFFFFFFFFu;
constexpr int kDefaultFileCount = 30;
constexpr std::uint64_t kDefaultFileSize = 0x4000000;
// Data files are named with three digits.
constexpr int kMaxFileCount = 1000;
// The newest 101 records are listed.
constexpr int kMaxListed = 101;
// The number under which a damaged index entry is listed.
constexpr int kDamagedEntryNumber = -1;
// Where the frame's own clock lies.
constexpr int kFrameClockOffset = 12742;

using Bytes = std::span<const unsigned char>;

std::uint16_t ReadU16(const unsigned char* p);
std::uint32_t ReadU32(const unsigned char* p);
void WriteU32(unsigned char* p, std::uint32_t value);

struct RingGeometry {
    int fileCount = kDefaultFileCount;
    std::uint64_t fileSize = kDefaultFileSize;

    std::uint64_t RingSize() const { return static_cast<std::uint64_t>(fileCount) * fileSize; }
    // Whole frames of one turn of the ring.
    std::uint64_t RingFrames() const { return RingSize() / kFrameSize; }
};

struct IndexHeader {
    bool signatureOk = false;
    std::uint16_t version = 0;
    RingGeometry ring;
    // The dimensions the header claims were out of bounds and were clamped.
    bool ringClamped = false;
    std::array<char, 32> deviceText = {};
    // family << 16 | model as stored.
    std::uint32_t deviceCode = 0;
};

// The first 2,048 bytes; a shorter span gives signatureOk false. With
// version 201 the ring dimensions are taken, bounded to 1..1000 files of at
// least one frame.
IndexHeader ParseIndexHeader(Bytes bytes);

struct StartTime {
    int year = 0; // full year
    int month = 0;
    int day = 0;
    int dayOfWeek = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct IndexRecord {
    bool marker = false;
    std::uint16_t number = 0;
    StartTime start;
    std::uint8_t model = 0;
    std::uint32_t startPos = 0;
    std::uint32_t endPos = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t eventStart = 0;
    std::uint32_t eventEnd = 0;
    std::uint32_t seconds = 0;
};

// One 1,024-byte record; a shorter span gives marker false.
IndexRecord ParseIndexRecord(Bytes bytes);
// Writes end, data length, seconds and event end of an open record once its
// end has been found; `raw` holds the 1,024 bytes.
void StoreFoundEnd(std::span<unsigned char> raw, std::uint32_t end, std::uint32_t dataLength,
                   std::uint32_t seconds, std::uint32_t eventEnd);
// 0 J8 .. 3 J8 Pro give 0x60001 .. 0x60004, others 0.
int DeviceCodeOfModel(std::uint8_t model);

struct EventRecord {
    bool marker = false;
    std::uint16_t number = 0;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;
};

EventRecord ParseEvent(Bytes bytes);

struct ChannelEntry {
    std::uint16_t code = 0;
    std::uint16_t rate = 0;
    int offset = 0; // into the frame
};

struct ChannelTable {
    std::vector<ChannelEntry> entries;
    int firstGroupCount = 0;
    // One line per table entry left out because it does not fit.
    std::vector<std::string> skipped;
};

// Bytes of one sample at this rate: 250 three, 28 one, others two.
int SampleWidth(int rate);
// Frame offset of a channel type of table 1; -1 for a type that is left out.
int FrameOffsetOfType(int type);
// Channel table 1 then the 250-Hz list of a 1,024-byte record. Entries are
// bounded against the frame (offset + rate x width within 12,800 bytes, rate
// above 0) and a code is taken once; what does not fit is skipped and named in
// `skipped`.
ChannelTable BuildChannelTable(Bytes record);
// The record's scale factor of a channel code's group; 1.0 when the code has
// none or the stored value is no finite number.
double ScaleFactor(Bytes record, std::uint32_t code);

// Decodes one second of a channel from a 12,800-byte frame into `out`
// (`entry.rate` values): 250 Hz as the 24-bit sample + 0x800000, the other
// rates as unsigned bytes (28) or 16-bit words. The entry must have come from
// BuildChannelTable.
void DecodeSamples(const unsigned char* frame, const ChannelEntry& entry, int* out);

// The frame's own clock as seconds since 2000-01-01 00:00:00; false when the
// date is no calendar date.
bool FrameClock(const unsigned char* frame, std::int64_t& seconds);
// Seconds since 2000-01-01 of a calendar date; false when it is none.
bool CalendarSeconds(int year, int month, int day, int hour, int minute, int second, std::int64_t& seconds);

// ".000" for data file 0: the three digits of n.
std::string DataFileSuffix(int n);
// The index path without its extension: up to the last "." of the file name
// when that dot is not its first character, else the whole path.
std::string BasePath(const std::string& indexPath);

} // namespace QEL::VY7::Plugins::Sd
