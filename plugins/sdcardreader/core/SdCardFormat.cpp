/*
 * Turns raw bytes of the index, the events and the frames into plain structures, and writes a
 * found end back into a raw record. The parsers fill their fields even when the signature or
 * marker is wrong, so callers have to test those flags. BuildChannelTable fixes code, rate and
 * frame offset of each channel; DecodeSamples then trusts these entries without checking bounds.
 * No state is kept between calls.
 */
#include "plugins/sdcardreader/core/SdCardFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace QEL::VY7::Plugins::Sd {

namespace {

// Offsets into the index header. The 32 text bytes from 52 end at 84, where the family word
// begins.
constexpr int kOffVersion = 38;
constexpr int kOffFileCount = 46;
constexpr int kOffFileSize = 48;
constexpr int kOffDeviceText = 52;
constexpr int kOffFamily = 84;
constexpr int kOffModel = 86;
constexpr std::uint16_t kRingVersion = 201;

// Offsets into an index record: 64 words of four bytes from 64 end at 320, where the fast codes
// begin.
constexpr int kOffChannelTable = 64;
constexpr int kChannelTableEntries = 64;
constexpr int kOffFastCodes = 320;
constexpr int kFastCodes = 16;
constexpr int kOffScale = 384;
constexpr int kFastRate = 250;
// Sixteen blocks of 750 bytes (250 samples of three bytes) from 742 end at 12,742, exactly where
// the frame's clock starts.
constexpr int kFastFirstOffset = 742;
constexpr int kFastStride = 750;

bool HasMarker(const unsigned char* p) {
    return p[0] == 0xAA && p[1] == 0xAA;
}

// Days since 1970-01-01. Years are counted from March, so the leap day comes last and needs no
// special case. 2000-01-01 becomes year 1999, day 306 of that year, and gives 10,957.
std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - static_cast<int>(era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The month indexes the table, so it must already be known to be 1 to 12. 2000 is a leap year,
// 2100 is not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Gives the index of the four-byte scale value. The highest, 12, lies at 384 + 48 = 432, well
// inside the record.
int ScaleGroup(std::uint32_t code) {
    switch (code) {
        case 16:
            return 0;
        case 18:
            return 1;
        case 6:
            return 2;
        case 7:
        case 8:
            return 3;
        case 27:
            return 4;
        case 26:
            return 5;
        case 770:
        case 1025:
        case 1282:
        case 1537:
        case 1794:
        case 2049:
        case 6402:
        case 6913:
            return 6;
        case 2306:
        case 2562:
            return 7;
        case 3083:
        case 5912:
            return 8;
        case 3342:
        case 3856:
        case 4370:
        case 4882:
        case 5650:
            return 9;
        case 30:
            return 11;
        case 12:
            return 12;
        default:
            return -1;
    }
}

} // namespace

// Assembling single bytes makes the result independent of the host's byte order and of alignment:
// C9 00 gives 201.
std::uint16_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t ReadU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteU32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

IndexHeader ParseIndexHeader(Bytes bytes) {
    IndexHeader h;
    if (bytes.size() < static_cast<std::size_t>(kHeaderSize))
        return h;
    const unsigned char* p = bytes.data();
    h.signatureOk = std::memcmp(p, "QEL-VY7", 7) == 0;
    h.version = ReadU16(p + kOffVersion);
    // Any other version keeps the default ring of 30 files.
    if (h.version == kRingVersion) {
        const int count = ReadU16(p + kOffFileCount);
        const std::uint64_t size = ReadU32(p + kOffFileSize);
        // The lower bounds matter to the ring reader: it divides by both values, and a file
        // shorter than a frame could spread one frame over more than two files.
        h.ring.fileCount = std::clamp(count, 1, kMaxFileCount);
        h.ring.fileSize = std::max<std::uint64_t>(size, kFrameSize);
        h.ringClamped = h.ring.fileCount != count || h.ring.fileSize != size;
    }
    // Copied as stored, so a terminating zero is not guaranteed.
    std::memcpy(h.deviceText.data(), p + kOffDeviceText, h.deviceText.size());
    // Family 6 and model 1 give 0x60001, the same form as DeviceCodeOfModel.
    h.deviceCode = (static_cast<std::uint32_t>(ReadU16(p + kOffFamily)) << 16) | ReadU16(p + kOffModel);
    return h;
}

// The start date is copied unchecked; CalendarSeconds is what rejects an impossible one.
IndexRecord ParseIndexRecord(Bytes bytes) {
    IndexRecord r;
    if (bytes.size() < static_cast<std::size_t>(kRecordSize))
        return r;
    const unsigned char* p = bytes.data();
    r.marker = HasMarker(p);
    r.number = ReadU16(p + 2);
    r.start.year = 2000 + p[4];
    r.start.month = p[5];
    r.start.day = p[6];
    r.start.dayOfWeek = p[7];
    r.start.hour = p[8];
    r.start.minute = p[9];
    r.start.second = p[10];
    r.model = p[11];
    r.startPos = ReadU32(p + 12);
    r.endPos = ReadU32(p + 16);
    r.dataLength = ReadU32(p + 20);
    r.eventStart = ReadU32(p + 24);
    r.eventEnd = ReadU32(p + 28);
    r.seconds = ReadU32(p + 44);
    return r;
}

// The offsets must stay those of ParseIndexRecord, so that parsing the bytes again gives the new
// values. A short span is left untouched.
void StoreFoundEnd(std::span<unsigned char> raw, std::uint32_t end, std::uint32_t dataLength,
                   std::uint32_t seconds, std::uint32_t eventEnd) {
    if (raw.size() < static_cast<std::size_t>(kRecordSize))
        return;
    WriteU32(raw.data() + 16, end);
    WriteU32(raw.data() + 20, dataLength);
    WriteU32(raw.data() + 28, eventEnd);
    WriteU32(raw.data() + 44, seconds);
}

int DeviceCodeOfModel(std::uint8_t model) {
    return model <= 3 ? 0x60001 + model : 0;
}

EventRecord ParseEvent(Bytes bytes) {
    EventRecord e;
    if (bytes.size() < static_cast<std::size_t>(kEventSize))
        return e;
    const unsigned char* p = bytes.data();
    e.marker = HasMarker(p);
    e.number = ReadU16(p + 2);
    e.a = ReadU16(p + 4);
    e.b = ReadU16(p + 6);
    // These two are signed: FF FF FF FF reads as -1.
    e.c = static_cast<std::int32_t>(ReadU32(p + 8));
    e.d = static_cast<std::int32_t>(ReadU32(p + 12));
    return e;
}

// Must agree with the cases in DecodeSamples, because the bounds check in BuildChannelTable uses
// this width.
int SampleWidth(int rate) {
    if (rate == 250)
        return 3;
    if (rate == 28)
        return 1;
    return 2;
}

// Offset 4 is the first byte after the marker and the number. From 42 on the blocks lie 100 bytes
// apart, room for 50 two-byte samples, and the last ends at 742, where the 250-Hz blocks begin.
int FrameOffsetOfType(int type) {
    switch (type) {
        case 21:
            return 4;
        case 31:
            return 6;
        case 19:
            return 8;
        case 16:
            return 10;
        case 30:
            return 12;
        case 32:
            return 14;
        case 6:
            return 42;
        case 18:
            return 142;
        case 7:
            return 242;
        case 8:
            return 342;
        case 12:
            return 442;
        case 26:
            return 542;
        case 27:
            return 642;
        default:
            return -1;
    }
}

// Table 1 goes first, so its entries are the first firstGroupCount ones, and its entry wins when
// the 250-Hz list repeats a code.
ChannelTable BuildChannelTable(Bytes record) {
    ChannelTable table;
    if (record.size() < static_cast<std::size_t>(kRecordSize))
        return table;
    const unsigned char* p = record.data();
    auto taken = [&table](std::uint16_t code) {
        return std::any_of(table.entries.begin(), table.entries.end(),
                           [code](const ChannelEntry& e) { return e.code == code; });
    };
    auto consider = [&](ChannelEntry e, int slot) {
        char line[160];
        // For type 27 at offset 642 the highest rate that fits is 6,079, since 642 + 2 x 6,079 =
        // 12,800.
        const long end = static_cast<long>(e.offset) + static_cast<long>(e.rate) * SampleWidth(e.rate);
        if (e.rate == 0 || end > kFrameSize) {
            std::snprintf(line, sizeof line,
                          "Channel %u of table slot %d skipped: %u samples per second do not fit the frame",
                          static_cast<unsigned>(e.code), slot, static_cast<unsigned>(e.rate));
            table.skipped.emplace_back(line);
            return false;
        }
        if (taken(e.code)) {
            std::snprintf(line, sizeof line,
                          "Channel %u of table slot %d skipped: the code is listed already",
                          static_cast<unsigned>(e.code), slot);
            table.skipped.emplace_back(line);
            return false;
        }
        table.entries.push_back(e);
        return true;
    };
    for (int i = 0; i < kChannelTableEntries; ++i) {
        // The low half is the type, the high half the rate: 0x00320012 is type 18 at 50 samples
        // per second.
        const std::uint32_t word = ReadU32(p + kOffChannelTable + 4 * i);
        const int type = static_cast<int>(word & 0xFFFF);
        const int offset = FrameOffsetOfType(type);
        // An unknown type is passed over without a line in `skipped`.
        if (offset < 0)
            continue;
        if (consider({static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(word >> 16), offset}, i))
            ++table.firstGroupCount;
    }
    // The offset follows the slot, not the number of codes taken, so an empty slot does not shift
    // later ones: slot 2 is at 2,242. Messages number these slots from 64.
    for (int i = 0; i < kFastCodes; ++i) {
        const std::uint16_t code = ReadU16(p + kOffFastCodes + 2 * i);
        if (code != 0)
            consider({code, kFastRate, kFastFirstOffset + kFastStride * i}, kChannelTableEntries + i);
    }
    return table;
}

double ScaleFactor(Bytes record, std::uint32_t code) {
    const int k = ScaleGroup(code);
    if (k < 0 || record.size() < static_cast<std::size_t>(kRecordSize))
        return 1.0;
    const std::uint32_t bits = ReadU32(record.data() + kOffScale + 4 * k);
    float value = 0.0f;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules. A stored
    // zero is finite and is returned as 0.0.
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? static_cast<double>(value) : 1.0;
}

void DecodeSamples(const unsigned char* frame, const ChannelEntry& entry, int* out) {
    const unsigned char* p = frame + entry.offset;
    switch (entry.rate) {
        case 250:
            // Flipping the top bit of a 24-bit two's-complement sample adds 0x800000, so the
            // values run from 0 to 16,777,215: -1 becomes 8,388,607 and 0 becomes 8,388,608.
            for (int i = 0; i < 250; ++i, p += 3)
                out[i] = ((p[2] ^ 0x80) << 16) | (p[1] << 8) | p[0];
            break;
        case 28:
            for (int i = 0; i < 28; ++i)
                out[i] = p[i];
            break;
        default:
            for (int i = 0; i < entry.rate; ++i, p += 2)
                out[i] = p[0] | (p[1] << 8);
            break;
    }
}

bool CalendarSeconds(int year, int month, int day, int hour, int minute, int second, std::int64_t& seconds) {
    // The month is tested before DaysInMonth uses it as an index. On failure `seconds` keeps its
    // old value.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59 || hour < 0 || minute < 0 || second < 0)
        return false;
    // The day difference is 64-bit, so the product does not overflow an int. 2000-01-02 00:00:10
    // gives 86,410, and dates before 2000 give negative values.
    seconds = (DaysFromCivil(year, month, day) - DaysFromCivil(2000, 1, 1)) * 86400 + hour * 3600 +
              minute * 60 + second;
    return true;
}

// The year is a full 16-bit number here, unlike the index record's single byte counted from 2000.
bool FrameClock(const unsigned char* frame, std::int64_t& seconds) {
    const unsigned char* p = frame + kFrameClockOffset;
    return CalendarSeconds(ReadU16(p), p[2], p[3], p[4], p[5], p[6], seconds);
}

// Meant for 0 to 999, which the limit of 1,000 files ensures for ring file numbers: 7 gives
// ".007".
std::string DataFileSuffix(int n) {
    char text[16];
    std::snprintf(text, sizeof text, ".%d%d%d", n / 100, n / 10 % 10, n % 10);
    return text;
}

std::string BasePath(const std::string& indexPath) {
    const std::size_t slash = indexPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = indexPath.find_last_of('.');
    // A dot before the name belongs to a folder: "my.dir/Data" stays whole, while "card/Data.idx"
    // gives "card/Data". Only "/" counts as a separator.
    if (dot == std::string::npos || dot <= nameStart)
        return indexPath;
    return indexPath.substr(0, dot);
}

} // namespace QEL::VY7::Plugins::Sd
