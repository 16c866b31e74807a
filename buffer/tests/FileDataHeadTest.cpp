/*
 * Checks the 512-byte recording head against fixed byte offsets, then the values derived from it,
 * and finally the conversion between calendar dates and day counts. The plain tests encode a head
 * into a raw buffer, look at single bytes and decode it again. The parameterised ones run one test
 * body over a table of cases, most of them with heads that Head() builds as a certain kind of
 * writer would leave them. The expected offsets are literals, so a moved field fails here even
 * when encoding and decoding still agree with each other.
 */
#include "buffer/FileDataHead.h"

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using QEL::VY7::Buffer::_DateTime;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

// The lower three bytes fit an int after their shifts, but a top byte of 0x80 or more shifted by
// 24 would not, hence its cast. Bytes 38 74 10 35 give 0x35107438.
unsigned Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned>(p[3]) << 24;
}

TEST(FileDataHeadTest, EncodesEveryFieldAtItsOffsetLittleEndian) {
    FileDataHead h;
    h.version = 2;
    h.deviceType = kDeviceJ8Elite;
    h.timeKind = 3;
    h.dataID = 1025;
    h.frequency = 0x1234;
    h.bytesPerSample = 2;
    h.liveMark = 3;
    h.convertCoef = 0.5;
    h.digitalMax = -1;
    h.alignOffset = 0xBEEF;
    h.deviceStartTime = {2024, 3, 1, 22, 5, 9, 5};
    h.StateSampleShift(-17);
    h.endMark = FileDataHead::kEnded;
    h.unmarkedFillCount = 1;
    h.unmarkedFills[0][0] = 0x01020304;
    h.unmarkedFills[0][1] = 5;
    unsigned char raw[FileDataHead::kSize];
    // The pattern makes bytes that Encode leaves unwritten show up; without it the zero checks at
    // the end could pass on whatever the stack held.
    std::memset(raw, 0xAA, sizeof(raw));
    h.Encode(raw);
    EXPECT_EQ(Le32(raw + 0), 0x35107438u);
    EXPECT_EQ(raw[0], 0x38);
    EXPECT_EQ(Le32(raw + 4), 2u);
    EXPECT_EQ(Le32(raw + 8), 512u);
    EXPECT_EQ(Le32(raw + 20), static_cast<unsigned>(kDeviceJ8Elite));
    EXPECT_EQ(Le32(raw + 92), 3u);
    EXPECT_EQ(Le32(raw + 96), 1025u);
    EXPECT_EQ(raw[100], 0x34);
    EXPECT_EQ(raw[101], 0x12);
    EXPECT_EQ(raw[102], 2);
    EXPECT_EQ(raw[103], 3);
    // 0.5 is 0x3FE0000000000000.
    EXPECT_EQ(raw[104 + 7], 0x3F);
    EXPECT_EQ(raw[104 + 6], 0xE0);
    EXPECT_EQ(Le32(raw + 168), 0xFFFFFFFFu);
    // 2024 is 0x07E8, so 0xE8 comes first and 0x07 second. Month, day, hour and minute follow in
    // one byte each, which puts minute 5 at offset 213.
    EXPECT_EQ(raw[208], 2024 & 0xFF);
    EXPECT_EQ(raw[209], 2024 >> 8);
    EXPECT_EQ(raw[210], 3);
    EXPECT_EQ(raw[213], 5);
    EXPECT_EQ(raw[224], 0xEF);
    EXPECT_EQ(raw[225], 0xBE);
    EXPECT_EQ(raw[242], 1);
    // As a 16-bit two's complement number -17 is 0xFFEF, stored low byte first.
    EXPECT_EQ(raw[244], 0xEF); // -17
    EXPECT_EQ(raw[245], 0xFF);
    EXPECT_EQ(raw[246], 1);
    EXPECT_EQ(raw[247], 1);
    EXPECT_EQ(Le32(raw + 248), 0x01020304u);
    EXPECT_EQ(Le32(raw + 252), 5u);
    // Bytes 242 and 244 to 255 were set above and are compared with themselves, which passes. The
    // rest must be 0, including the fill pairs after the first, which begin at 256.
    for (int i = 226; i < 512; ++i)
        ASSERT_EQ(raw[i], i == 242 || (i >= 244 && i < 256) ? raw[i] : 0) << i;
    for (int i = 60; i < 92; ++i)
        ASSERT_EQ(raw[i], 0) << i;
}

TEST(FileDataHeadTest, DecodeRoundTripsAndRefusesShortInput) {
    FileDataHead h;
    h.dataID = 7;
    h.frequency = 500;
    h.zoom = 16.0;
    h.highPass = -1.0;
    h.SetLabel("Fp1-A2");
    h.localStartTime = {2023, 12, 31, 23, 59, 59, 0};
    h.StateSampleShift(16);
    h.endMark = FileDataHead::kEnded;
    h.unmarkedFillCount = FileDataHead::kMaxUnmarkedFills;
    // Each pair gets values of its own, so a shifted or swapped pair shows: pair 31 must come back
    // as 3100 and 32.
    for (int i = 0; i < FileDataHead::kMaxUnmarkedFills; ++i) {
        h.unmarkedFills[i][0] = 100 * i;
        h.unmarkedFills[i][1] = i + 1;
    }
    unsigned char raw[FileDataHead::kSize];
    h.Encode(raw);
    FileDataHead back;
    ASSERT_EQ(FileDataHead::Decode(raw, FileDataHead::kSize, back), 1);
    EXPECT_EQ(back.endMark, FileDataHead::kEnded);
    ASSERT_EQ(back.unmarkedFillCount, FileDataHead::kMaxUnmarkedFills);
    EXPECT_EQ(back.unmarkedFills[31][0], 3100);
    EXPECT_EQ(back.unmarkedFills[31][1], 32);
    EXPECT_EQ(std::count(raw + FileDataHead::kOffReserved2, raw + FileDataHead::kSize, 0),
              FileDataHead::kReserved2Size);
    // The stored count can claim more pairs than the array has. Decode still succeeds but lowers
    // the count to the maximum, so a loop over the fills stays inside the array.
    raw[FileDataHead::kOffUnmarkedFillCount] = 200;
    ASSERT_EQ(FileDataHead::Decode(raw, FileDataHead::kSize, back), 1);
    EXPECT_EQ(back.unmarkedFillCount, FileDataHead::kMaxUnmarkedFills) << "no more than the head holds";
    EXPECT_EQ(back.sampleShiftMark, FileDataHead::kShiftStated);
    EXPECT_EQ(back.sampleShift, 16);
    EXPECT_EQ(back.dataID, 7u);
    EXPECT_EQ(back.frequency, 500);
    EXPECT_EQ(back.zoom, 16.0);
    EXPECT_EQ(back.highPass, -1.0);
    EXPECT_EQ(back.GetLabel(), "Fp1-A2");
    EXPECT_EQ(back.localStartTime, h.localStartTime);
    EXPECT_EQ(back.HasMagic(), 1);
    EXPECT_EQ(FileDataHead::Decode(raw, FileDataHead::kSize - 1, back), 0);
    // A wrong mark does not make Decode fail, only input that is too short does. A caller that
    // needs a real head has to ask HasMagic as well.
    raw[0] = 0;
    ASSERT_EQ(FileDataHead::Decode(raw, FileDataHead::kSize, back), 1);
    EXPECT_EQ(back.HasMagic(), 0);
}

TEST(FileDataHeadTest, TextFieldsGoThroughTheAnsiCodePageAndNeverOverflow) {
    FileDataHead h;
    h.SetUnit("\xC2\xB5V"); // µV: one byte in Windows-1252
    EXPECT_EQ(static_cast<unsigned char>(h.unit[0]), 0xB5);
    EXPECT_EQ(h.GetUnit(), "\xC2\xB5V");
    // The label field has 32 bytes, the last kept for the terminator, so 100 characters are cut to
    // 31. The unit below has 16 bytes and keeps 15.
    h.SetLabel(std::string(100, 'x'));
    EXPECT_EQ(h.label[31], '\0');
    EXPECT_EQ(h.GetLabel(), std::string(31, 'x'));
    h.SetUnit(std::string(40, 'u'));
    EXPECT_EQ(h.GetUnit().size(), 15u);
    unsigned char raw[FileDataHead::kSize];
    h.Encode(raw);
    EXPECT_EQ(raw[152 + 15], 0); // the unit ends before the digital range
    EXPECT_EQ(raw[168], 0);
}

// Where a stored sample was taken, by what the head's writer stated or, in
// heads written before that, by the writer's kind.
struct ShiftCase {
    const char* name;
    FileDataHead head;
    int rate;
    int shift;
};

// INT32_MIN stands for "nothing stated", because 0 is a valid statement: a live head at 250 Hz
// gives 0 when 0 was stated, but 16 when nothing was.
FileDataHead Head(std::int32_t timeKind, std::uint8_t liveMark, unsigned deviceType, int stated = INT32_MIN) {
    FileDataHead h;
    h.timeKind = timeKind;
    h.liveMark = liveMark;
    h.deviceType = static_cast<std::int32_t>(deviceType);
    if (stated != INT32_MIN)
        h.StateSampleShift(stated);
    return h;
}

class SampleShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(SampleShiftTest, IsTheWritersStatementElseWhatItsKindDid) {
    const ShiftCase& c = GetParam();
    EXPECT_EQ(c.head.StoredSampleShift(c.rate), c.shift);
}

// A stated shift wins but is limited to one second of samples, so 300 at 250 Hz becomes 250.
// Without a statement the live mark gives 16 and the J8Elite card -17, yet both give 0 at 50 Hz. A
// rate of 0 gives 0 even if 16 was stated.
INSTANTIATE_TEST_SUITE_P(
    Writers, SampleShiftTest,
    ::testing::Values(ShiftCase{"LiveStated", Head(3, 3, kDeviceJ8Pro, 16), 250, 16},
                      ShiftCase{"LiveStatedNone", Head(3, 3, kDeviceJ8Pro, 0), 250, 0},
                      ShiftCase{"CardStatedWithNotch", Head(2, 0, kDeviceJ8, -53), 250, -53},
                      ShiftCase{"StatedBeyondASecond", Head(3, 3, kDeviceJ8Pro, 300), 250, 250},
                      ShiftCase{"OlderLiveFast", Head(3, 3, kDeviceJ8Pro), 250, 16},
                      ShiftCase{"OlderLiveAt200", Head(3, 3, kDeviceJ8Pro), 200, 16},
                      ShiftCase{"OlderLiveAt50", Head(3, 3, kDeviceJ8Pro), 50, 0},
                      ShiftCase{"OlderLiveLevel", Head(3, 3, kDeviceJ8Pro), 1, 0},
                      ShiftCase{"OlderSdCardFast", Head(2, 0, kDeviceJ8Elite), 250, -17},
                      ShiftCase{"OlderSdCardAt50", Head(2, 0, kDeviceJ8Elite), 50, 0},
                      ShiftCase{"TfCard", Head(2, 0, kDeviceRQ600A), 250, 0},
                      ShiftCase{"EdfImport", Head(5, 0, 0), 250, 0},
                      ShiftCase{"WrittenDirectly", Head(3, 0, kDeviceJ8Pro), 250, 0},
                      ShiftCase{"Ventilator", Head(3, 0, kDeviceVentilator), 25, 0},
                      ShiftCase{"NoRate", Head(3, 3, kDeviceJ8Pro, 16), 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Which writers stored the samples as SignalPrep's DC removal gave them.
struct DcRemovalCase {
    const char* name;
    FileDataHead head;
    bool after;
};

class DcRemovalTest : public ::testing::TestWithParam<DcRemovalCase> {};

TEST_P(DcRemovalTest, IsSaidOfTheAcquisitionsNightsAndTheRecordersSdCards) {
    EXPECT_EQ(GetParam().head.IsAfterDcRemoval(), GetParam().after);
}

// The time kind alone does not decide: kind 3 on a J8Pro is true with live mark 3 and false with
// 0, and kind 2 depends on the device.
INSTANTIATE_TEST_SUITE_P(Writers, DcRemovalTest,
                         ::testing::Values(DcRemovalCase{"Live", Head(3, 3, kDeviceJ8Pro), true},
                                           DcRemovalCase{"SdCard", Head(2, 0, kDeviceJ8Elite), true},
                                           DcRemovalCase{"TfCard", Head(2, 0, kDeviceRQ600A), false},
                                           DcRemovalCase{"EdfImport", Head(5, 0, 0), false},
                                           DcRemovalCase{"WrittenDirectly", Head(3, 0, kDeviceJ8Pro), false},
                                           DcRemovalCase{"Ventilator", Head(3, 0, kDeviceVentilator), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The physical value of a stored step: the scale factor zoom x convertCoef,
// the inverse of it for an EDF import, whose coefficient counts steps per unit.
struct StepCase {
    const char* name;
    std::int32_t timeKind;
    double convertCoef;
    double zoom;
    double step;
};

class PhysicalStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(PhysicalStepTest, ReadsTheCoefficientAsItsWriterMeantIt) {
    const StepCase& c = GetParam();
    FileDataHead h = Head(c.timeKind, 0, 0);
    h.convertCoef = c.convertCoef;
    h.zoom = c.zoom;
    EXPECT_DOUBLE_EQ(h.PhysicalStep(), c.step);
}

// An import with 40 steps per unit gives 1 / 40 = 0.025, and a negative coefficient keeps its
// sign. A coefficient of 0 gives step 0 instead of a division by zero, and a zoom of 0 counts as
// 1.
INSTANTIATE_TEST_SUITE_P(Writers, PhysicalStepTest,
                         ::testing::Values(StepCase{"LiveEcg", 3, 0.0447 / 8.0, 8.0, 0.0447},
                                           StepCase{"CardNoZoom", 2, 0.25, 0.0, 0.25},
                                           StepCase{"CardWithoutScale", 2, 0.0, 1.0, 0.0},
                                           StepCase{"EdfImportOneStepPerUnit", 5, 1.0, 1.0, 1.0},
                                           StepCase{"EdfImportFortyStepsPerUnit", 5, 40.0, 1.0, 0.025},
                                           StepCase{"EdfImportRangeRunningDown", 5, -4.0, 1.0, -0.25},
                                           StepCase{"EdfImportWithoutScale", 5, 0.0, 1.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
    const char* name;
    _DateTime date;
    double ole;
};

class OleDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(OleDateTest, ConvertsBothWays) {
    const DateCase& c = GetParam();
    EXPECT_NEAR(CKXBuffer::GetOleDateTime(c.date), c.ole, 1e-9);
    // Impossible dates such as February 31 also convert to 0.0, so that value cannot lead back to
    // them. The way back is therefore tried only for other values, which leaves out the epoch too.
    if (c.ole != 0.0) {
        _DateTime back = CKXBuffer::GetVY7DateTime(c.ole);
        EXPECT_EQ(back, c.date);
    }
}

// Before the epoch the whole part counts days backwards while the fraction still runs forward from
// midnight: -1.25 is one day back, at 06:00. In the valid dates the last field is the weekday with
// Sunday as 0, so Saturday, 1 January 2000, has 6.
INSTANTIATE_TEST_SUITE_P(Dates, OleDateTest,
                         ::testing::Values(DateCase{"Epoch", {1899, 12, 30, 0, 0, 0, 6}, 0.0},
                                           DateCase{"EpochNextDay", {1899, 12, 31, 0, 0, 0, 0}, 1.0},
                                           DateCase{"Y2kNoon", {2000, 1, 1, 12, 0, 0, 6}, 36526.5},
                                           DateCase{"LeapDay", {2024, 2, 29, 6, 0, 0, 4}, 45351.25},
                                           DateCase{"BeforeEpoch", {1899, 12, 29, 6, 0, 0, 5}, -1.25},
                                           DateCase{"February31", {2023, 2, 31, 0, 0, 0, 0}, 0.0},
                                           DateCase{"Hour24", {2023, 1, 1, 24, 0, 0, 0}, 0.0},
                                           DateCase{
                                               "InvalidMarker", {0xFFFF, 255, 255, 255, 255, 255, 254}, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A billion days is over two million years and -1e7 days about 27,000 years before the epoch, so
// neither has a year that fits the 16-bit field.
TEST(OleDateInvalidTest, InvalidDateGivesTheMarkerFields) {
    const _DateTime invalid{0xFFFF, 255, 255, 255, 255, 255, 254};
    EXPECT_EQ(CKXBuffer::GetVY7DateTime(NAN), invalid);
    EXPECT_EQ(CKXBuffer::GetVY7DateTime(1e9), invalid);
    EXPECT_EQ(CKXBuffer::GetVY7DateTime(-1e7), invalid);
}

} // namespace
