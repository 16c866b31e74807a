// The card's bytes decoded field by field: header, records, channel table
// bounds, samples, the frame clock and file names.

#include "plugins/sdcardreader/core/SdCardFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace QEL::VY7::Plugins::Sd {
namespace {

// Writes the low byte first and drops everything above 16 bits. The caller must leave room for two
// bytes at `at`, as nothing checks it.
void Put16(std::vector<unsigned char>& b, int at, unsigned v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void Put32(std::vector<unsigned char>& b, int at, unsigned v) {
    WriteU32(&b[at], v);
}

TEST(SdIndexHeader, RingDimensionsAreTakenWithVersion201AndBounded) {
    struct Case {
        unsigned version, count, size;
        int wantCount;
        unsigned long long wantSize;
        bool clamped;
    };
    // Each line gives version, file count and file size, then what must come out. A count of 0
    // becomes 1, 5,000 becomes 1,000, and a size of 100 becomes 12,800. Falling back to the
    // defaults for another version does not count as clamping.
    const Case cases[] = {
        {201, 12, 128000, 12, 128000, false},
        {200, 12, 128000, 30, 0x4000000, false}, // other versions keep the defaults
        {201, 0, 128000, 1, 128000, true},       // no file at all
        {201, 5, 100, 5, 12800, true},           // smaller than a frame
        {201, 5000, 12800, 1000, 12800, true},   // more files than three digits name
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> h(kHeaderSize, 0);
        std::memcpy(h.data(), "QEL-VY7", 7);
        Put16(h, 38, c.version);
        Put16(h, 46, c.count);
        Put32(h, 48, c.size);
        const IndexHeader parsed = ParseIndexHeader(h);
        EXPECT_TRUE(parsed.signatureOk);
        EXPECT_EQ(parsed.ring.fileCount, c.wantCount) << c.count;
        EXPECT_EQ(parsed.ring.fileSize, c.wantSize) << c.size;
        EXPECT_EQ(parsed.ringClamped, c.clamped) << c.count << " " << c.size;
    }
    // A header one byte too short must be refused and not read beyond its end.
    EXPECT_FALSE(ParseIndexHeader(std::vector<unsigned char>(kHeaderSize - 1, 0)).signatureOk);
}

TEST(SdIndexRecord, FieldsAndModelCodes) {
    std::vector<unsigned char> r(kRecordSize, 0);
    r[0] = r[1] = 0xAA;
    // 300 is 0x012C and needs both bytes, so a parser that took only the low one would return 44.
    Put16(r, 2, 300);
    // The year is stored as an offset from 2000, so 26 means 2026. Another byte lies between the
    // day and the hour, which puts the hour, 22, at byte 8 of the record.
    const unsigned char when[] = {26, 3, 14, 6, 22, 5, 9};
    std::memcpy(&r[4], when, sizeof when);
    r[11] = 3;
    Put32(r, 12, 1000);
    Put32(r, 16, kOpenEnd);
    Put32(r, 44, 77);
    const IndexRecord rec = ParseIndexRecord(r);
    EXPECT_TRUE(rec.marker);
    EXPECT_EQ(rec.number, 300);
    EXPECT_EQ(rec.start.year, 2026);
    EXPECT_EQ(rec.start.hour, 22);
    EXPECT_EQ(rec.start.second, 9);
    EXPECT_EQ(rec.startPos, 1000u);
    EXPECT_EQ(rec.endPos, kOpenEnd);
    EXPECT_EQ(rec.seconds, 77u);
    // The found end is written into the raw record bytes, in the order end, length, seconds and
    // event end. Parsing the same bytes again shows that it lands where the parser looks, in place
    // of the open mark.
    StoreFoundEnd(r, 5000, 4000, 3, 640);
    const IndexRecord stored = ParseIndexRecord(r);
    EXPECT_EQ(stored.endPos, 5000u);
    EXPECT_EQ(stored.dataLength, 4000u);
    EXPECT_EQ(stored.seconds, 3u);
    EXPECT_EQ(stored.eventEnd, 640u);
    // Models 0 to 3 map to consecutive codes from 0x60001; any other value tried, 4 and 255, gives
    // 0.
    const std::pair<int, int> models[] = {{0, 0x60001}, {1, 0x60002}, {2, 0x60003},
                                          {3, 0x60004}, {4, 0},       {255, 0}};
    for (const auto& [model, code] : models)
        EXPECT_EQ(DeviceCodeOfModel(static_cast<std::uint8_t>(model)), code);
}

TEST(SdChannelTable, EntriesAreBoundedAgainstTheFrameAndTakenOnce) {
    std::vector<unsigned char> r(kRecordSize, 0);
    // A crafted table: 64 entries of 250 Hz cycling over every type.
    const int types[] = {21, 31, 19, 16, 30, 32, 6, 18, 7, 8, 12, 26, 27};
    for (int i = 0; i < 64; ++i)
        Put32(r, 64 + 4 * i, (250u << 16) | static_cast<unsigned>(types[i % 13]));
    Put16(r, 320, 4370);
    Put16(r, 320 + 2 * 15, 3083); // last slot: 742 + 750 x 15 + 750 = 12,742
    const ChannelTable t = BuildChannelTable(r);
    // The 64 slots repeat 13 types, so each is taken once and the other 51 slots are skipped. The
    // two codes written at byte 320 make 15 entries.
    ASSERT_EQ(t.entries.size(), 15u);
    EXPECT_EQ(t.firstGroupCount, 13);
    EXPECT_EQ(t.skipped.size(), 64u - 13u);
    for (const ChannelEntry& e : t.entries)
        EXPECT_LE(e.offset + e.rate * SampleWidth(e.rate), kFrameSize) << e.code;
    EXPECT_EQ(t.entries[13].offset, 742);
    // The offset follows the slot in the table and not the place in the list: the second code is
    // entry 14 but sits in slot 15, so the empty slots between still count.
    EXPECT_EQ(t.entries[14].offset, 742 + 750 * 15);

    // Rates that overrun the frame or are zero are skipped, the rest kept.
    std::vector<unsigned char> r2(kRecordSize, 0);
    // The type decides where its samples begin, and the end is that offset plus two bytes a
    // sample. 642 + 12,000 = 12,642 stays within the 12,800 bytes of a frame, while 142 + 14,000 =
    // 14,142 does not.
    Put32(r2, 64, (6000u << 16) | 27u); // 642 + 12,000 bytes fit
    Put32(r2, 80, (7000u << 16) | 18u); // 142 + 14,000 bytes do not
    Put32(r2, 68, (0u << 16) | 21u);
    Put32(r2, 72, (1u << 16) | 99u); // unknown type: left out silently
    Put32(r2, 76, (50u << 16) | 6u);
    const ChannelTable t2 = BuildChannelTable(r2);
    ASSERT_EQ(t2.entries.size(), 2u);
    EXPECT_EQ(t2.entries[0].code, 27);
    EXPECT_EQ(t2.entries[1].code, 6);
    EXPECT_EQ(t2.entries[1].offset, 42);
    // The rate that overruns and the zero rate are both reported as skipped; the unknown type is
    // not counted.
    EXPECT_EQ(t2.skipped.size(), 2u);
}

TEST(SdSamples, DecodedByRate) {
    std::vector<unsigned char> frame(kFrameSize, 0);
    // 250 Hz: -1, 0 and 0x7FFFFF as 24-bit two's complement.
    const unsigned char fast[] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x7F};
    std::memcpy(&frame[742], fast, sizeof fast);
    std::vector<int> out(250);
    DecodeSamples(frame.data(), {4370, 250, 742}, out.data());
    // The signed 24-bit value is shifted up by 0x800000 so that it is never negative: -1 becomes
    // 0x7FFFFF, 0 becomes 0x800000, and the largest value becomes 0xFFFFFF.
    EXPECT_EQ(out[0], 0x7FFFFF);
    EXPECT_EQ(out[1], 0x800000);
    EXPECT_EQ(out[2], 0xFFFFFF);
    frame[42] = 0x34;
    frame[43] = 0x12;
    DecodeSamples(frame.data(), {6, 50, 42}, out.data());
    EXPECT_EQ(out[0], 0x1234);
    // At 28 samples a second a sample is one byte. 0xF0 has its top bit set and must come out as
    // 240, not as a negative number.
    frame[442] = 0xF0;
    DecodeSamples(frame.data(), {12, 28, 442}, out.data());
    EXPECT_EQ(out[0], 0xF0);
    frame[4] = 0x61;
    DecodeSamples(frame.data(), {21, 1, 4}, out.data());
    EXPECT_EQ(out[0], 0x61);
}

TEST(SdFrameClock, CalendarDatesOnly) {
    std::vector<unsigned char> frame(kFrameSize, 0);
    // Every call overwrites all seven clock bytes in the shared frame, so no case depends on the
    // one before it.
    auto clock = [&frame](unsigned year, int month, int day, int hour, int minute, int second,
                          std::int64_t& s) {
        Put16(frame, kFrameClockOffset, year);
        const unsigned char rest[] = {static_cast<unsigned char>(month), static_cast<unsigned char>(day),
                                      static_cast<unsigned char>(hour), static_cast<unsigned char>(minute),
                                      static_cast<unsigned char>(second)};
        std::memcpy(&frame[kFrameClockOffset + 2], rest, sizeof rest);
        return FrameClock(frame.data(), s);
    };
    std::int64_t a = 0;
    std::int64_t b = 0;
    ASSERT_TRUE(clock(2026, 2, 28, 23, 59, 59, a));
    ASSERT_TRUE(clock(2026, 3, 1, 0, 0, 4, b));
    // 2026 is no leap year: one second leads from 23:59:59 on 28 February to 1 March, and four
    // more follow, 5 in all. For the same reason 29 February is refused below.
    EXPECT_EQ(b - a, 5);
    EXPECT_FALSE(clock(2026, 2, 29, 0, 0, 0, a));
    EXPECT_FALSE(clock(2026, 13, 1, 0, 0, 0, a));
    EXPECT_FALSE(clock(2026, 1, 1, 24, 0, 0, a));
}

TEST(SdNames, BasePathAndDataFiles) {
    // Only a dot inside the last path component, and not at its start, begins an extension. Its
    // letter case does not matter.
    const std::pair<const char*, const char*> cases[] = {
        {"/card/CARD.idx", "/card/CARD"},
        {"/card.d/CARD", "/card.d/CARD"}, // a dot of a folder is no extension
        {"/card/.idx", "/card/.idx"},
        {"CARD.IDX", "CARD"},
    };
    for (const auto& [path, base] : cases)
        EXPECT_EQ(BasePath(path), base) << path;
    EXPECT_EQ(DataFileSuffix(0), ".000");
    EXPECT_EQ(DataFileSuffix(29), ".029");
    EXPECT_EQ(DataFileSuffix(999), ".999");
}

TEST(SdScale, FactorByChannelGroup) {
    std::vector<unsigned char> r(kRecordSize, 0);
    for (int k = 0; k < 16; ++k) {
        // Slot k holds k + 1, so an expected factor tells which slot was read: code 30 with factor
        // 12 comes from slot 11. These small whole numbers are exact as floats and survive the
        // comparison as doubles.
        const float f = 1.0f + k;
        std::memcpy(&r[384 + 4 * k], &f, 4);
    }
    const std::pair<unsigned, double> cases[] = {{16, 1},  {18, 2},   {6, 3},    {8, 4},    {27, 5},
                                                 {26, 6},  {1537, 7}, {2562, 8}, {5912, 9}, {3856, 10},
                                                 {30, 12}, {12, 13},  {21, 1.0}};
    for (const auto& [code, factor] : cases)
        EXPECT_DOUBLE_EQ(ScaleFactor(r, code), factor) << code;
}

} // namespace
} // namespace QEL::VY7::Plugins::Sd
