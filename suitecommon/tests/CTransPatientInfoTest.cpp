/*
 * Checks how a patient record is written into the fixed byte blocks of two recorder families and
 * read back from them. One overloaded call, TransPatientInfo, does both directions and returns 1
 * when done or 0 when it refuses a block. The tests write SamplePatient or a changed copy, look at
 * single offsets through Field, and then read the block into a fresh Patient to see what survives.
 * Where a birth date may have to be worked out from the age, the current day is passed in, so
 * those results do not depend on the clock.
 */
#include "suitecommon/CTransPatientInfo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QEL::VY7::Common;
using QEL::RQ1000::Device::PatientInfo;
using QEL::VY7::Device::_PatientInfoB;
using QEL::VY7::Entity::Patient;
using QEL::VY7::Entity::StudyDateTime;

namespace {

// Reads a text field up to its NUL, but never past its size, so a field filled to the last byte
// cannot run into its neighbour.
std::string Field(const unsigned char* block, int offset, int size) {
    const auto* begin = reinterpret_cast<const char*>(block + offset);
    return std::string(begin, strnlen(begin, static_cast<std::size_t>(size)));
}

// The values are picked to show conversions: 172.34 has more decimals than a block keeps, 80.7 and
// 125.2 have fractions to lose, and the GUID has braces that the J8 block does not store.
Patient SamplePatient() {
    Patient p;
    p.Name = "Jane Roe";
    p.GUID = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";
    p.Gender = 2;
    p.Age = 42;
    p.Birth = StudyDateTime::FromParts(1982, 3, 9, 0, 0, 0);
    p.SD = "SD-7";
    p.Height = 172.34f;
    p.Weight = 65.0f;
    p.NeckCircum = 38.5f;
    p.WaistLine = 90.0f;
    p.Phone = "555-0100";
    p.Address = "1 Main Street";
    p.WatchKeeper = "Tech A";
    p.Remark = "first night";
    p.Diagnosis = "AB1 2CD";
    p.StartTime = StudyDateTime::FromParts(2024, 1, 31, 22, 15, 0);
    p.WakeupDBP = 80.7f;
    p.WakeupSBP = 125.2f;
    return p;
}

} // namespace

TEST(CTransPatientInfoTest, J8BlockLayoutAndRoundTrip) {
    _PatientInfoB block;
    // A filler that no expected field holds, so a byte still 0xEE afterwards was not touched by
    // the writer.
    std::memset(block.bytes, 0xEE, sizeof(block.bytes));
    ASSERT_EQ(CTransPatientInfo().TransPatientInfo(SamplePatient(), block), 1);
    const unsigned char* b = block.bytes;
    EXPECT_EQ(Field(b, 0, 48), "Jane Roe");
    EXPECT_EQ(Field(b, 48, 9), "42");
    EXPECT_EQ(b[57], 0xEE); // child flag is not written
    EXPECT_EQ(b[58], '2');
    EXPECT_EQ(b[59], 0);
    EXPECT_EQ(Field(b, 76, 12), "1982-3-9");
    // This block holds measures as tenths without a decimal point: 65.0 gives "650", 172.34 gives
    // "1723" and 38.5 gives "385".
    EXPECT_EQ(Field(b, 88, 6), "650");
    EXPECT_EQ(Field(b, 94, 6), "1723");
    EXPECT_EQ(Field(b, 262, 8), "385");
    EXPECT_EQ(Field(b, 254, 8), "AB1 2CD");
    // The 36 characters fill the field exactly and the byte behind them is 1, not a NUL, so the
    // text is taken by length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 278), 36),
              "0123ABCD-4567-89EF-0123-456789ABCDEF");
    EXPECT_EQ(b[314], 1);
    EXPECT_EQ(b[315], 0xEE); // unused tail keeps the caller's bytes
    for (int offset = 244; offset < 254; ++offset)
        EXPECT_EQ(b[offset], 0) << offset;

    Patient back;
    back.BMI = 22.0f;
    // The writer left the filler in the child flag, so it is set by hand before reading; zero
    // there comes back as AdultMarker 1.
    block.bytes[57] = 0;
    ASSERT_EQ(CTransPatientInfo().TransPatientInfo(block, back), 1);
    EXPECT_EQ(back.Name, "Jane Roe");
    EXPECT_EQ(back.Age, 42);
    EXPECT_EQ(back.AdultMarker, 1);
    EXPECT_EQ(back.Gender, 2);
    EXPECT_EQ(back.Birth, StudyDateTime::FromParts(1982, 3, 9, 0, 0, 0));
    // One decimal is all that survives: 172.34 was stored as 1723 tenths and returns as 172.3.
    EXPECT_FLOAT_EQ(back.Height, 172.3f);
    EXPECT_FLOAT_EQ(back.Weight, 65.0f);
    EXPECT_FLOAT_EQ(back.NeckCircum, 38.5f);
    EXPECT_EQ(back.Diagnosis, "AB1 2CD");
    EXPECT_EQ(back.Remark, "first night");
    // The sample's 80.7 does not travel in this block, so the pressure reads as -1.
    EXPECT_FLOAT_EQ(back.WakeupDBP, -1.0f);
    EXPECT_FLOAT_EQ(back.BMI, 22.0f); // not in the block, left alone
}

TEST(CTransPatientInfoTest, CutsTextsAndHandlesMissingValues) {
    Patient p = SamplePatient();
    // Longer than either name field. Each writer keeps one byte for the NUL: 47 characters of 48
    // bytes in one block, 23 of 24 in the other.
    p.Name = std::string(60, 'n');
    p.Height = -1.0f;
    p.Weight = 0.0f;
    // Gender 0 is written just as the sample's 2 is: '2' in one block and 'F' in the other.
    p.Gender = 0;
    p.GUID.clear();
    p.Birth.status = StudyDateTime::Status::Invalid;
    _PatientInfoB j8;
    PatientInfo rq;
    CTransPatientInfo().TransPatientInfo(p, j8);
    CTransPatientInfo().TransPatientInfo(p, rq);
    EXPECT_EQ(Field(j8.bytes, 0, 48), std::string(47, 'n'));
    EXPECT_EQ(Field(rq.bytes, 0, 24), std::string(23, 'n'));
    // A height of -1 and a weight of 0 both count as missing and leave an empty field rather than
    // a number.
    EXPECT_EQ(Field(j8.bytes, 94, 6), "");
    EXPECT_EQ(Field(j8.bytes, 88, 6), "");
    EXPECT_EQ(Field(rq.bytes, 168, 6), "");
    EXPECT_EQ(j8.bytes[58], '2');
    EXPECT_EQ(rq.bytes[34], 'F');
    EXPECT_EQ(Field(j8.bytes, 278, 36), "");
    // Each part of an invalid date prints as -1, and the hyphens between them make the odd row:
    // -1, -1, -1.
    EXPECT_EQ(Field(j8.bytes, 76, 12), "-1--1--1");
    Patient back;
    ASSERT_EQ(CTransPatientInfo().TransPatientInfo(j8, back), 1);
    // An empty height reads back as 0, not as the -1 that went in, so the round trip does not keep
    // that value.
    EXPECT_FLOAT_EQ(back.Height, 0.0f);
    EXPECT_FALSE(back.Birth.IsValid());
}

TEST(CTransPatientInfoTest, EmptyRecorderBlocksAreRefused) {
    // 0xFF in either of the first two bytes is enough on its own to have the block refused, and a
    // refusal must leave the name already in the patient as it was.
    for (int byte : {0, 1}) {
        _PatientInfoB j8;
        PatientInfo rq;
        j8.bytes[byte] = 0xFF;
        rq.bytes[byte] = 0xFF;
        Patient p = SamplePatient();
        EXPECT_EQ(CTransPatientInfo().TransPatientInfo(j8, p), 0);
        EXPECT_EQ(CTransPatientInfo().TransPatientInfo(rq, p), 0);
        EXPECT_EQ(p.Name, "Jane Roe");
    }
}

TEST(CTransPatientInfoTest, RQ1000BlockWritesTheRealBirthDateAndRoundTrips) {
    PatientInfo block;
    const StudyDateTime today = StudyDateTime::FromParts(2024, 6, 1, 12, 0, 0);
    ASSERT_EQ(CTransPatientInfo().TransPatientInfo(SamplePatient(), block, today), 1);
    const unsigned char* b = block.bytes;
    EXPECT_EQ(Field(b, 52, 12), "1982-3-9");
    EXPECT_EQ(Field(b, 64, 12), "00:00:00");
    EXPECT_EQ(Field(b, 162, 6), "65.0");
    EXPECT_EQ(Field(b, 168, 6), "172.3");
    EXPECT_EQ(b[34], 'F');
    // 2024 - 1900 = 124, which fits the low byte; the high byte is read as well, so stray bits
    // there would show.
    EXPECT_EQ(b[394] | (b[395] << 8), 124); // year - 1900, little-endian
    EXPECT_EQ(b[390], 0);                   // January as 0

    Patient back;
    ASSERT_EQ(CTransPatientInfo().TransPatientInfo(block, back), 1);
    EXPECT_EQ(back.Birth, StudyDateTime::FromParts(1982, 3, 9, 0, 0, 0));
    EXPECT_EQ(back.StartTime, StudyDateTime::FromParts(2024, 1, 31, 22, 15, 0));
    EXPECT_EQ(back.Duration, 43200u);
    // Pressures pass through this block as whole numbers with the fraction cut, not rounded: 80.7
    // returns as 80.
    EXPECT_FLOAT_EQ(back.WakeupDBP, 80.0f);
    EXPECT_FLOAT_EQ(back.WakeupSBP, 125.0f);
    EXPECT_EQ(back.Diagnosis, "AB1 2CD");
}

TEST(CTransPatientInfoTest, RQ1000BirthFromAgeOnlyWhenTheDateIsMissing) {
    Patient p = SamplePatient();
    p.Birth.status = StudyDateTime::Status::Invalid;
    p.StartTime.status = StudyDateTime::Status::Invalid;
    PatientInfo block;
    CTransPatientInfo().TransPatientInfo(p, block, StudyDateTime::FromParts(2024, 6, 1, 12, 0, 0));
    // The year is that of the given day less the age, 2024 - 42 = 1982, and month and day are
    // taken from the given day.
    EXPECT_EQ(Field(block.bytes, 52, 12), "1982-6-1");
    // Puts four bytes together, lowest first, as a signed number. The top byte is widened to
    // unsigned before the shift, because 0xFF shifted by 24 does not fit a signed int.
    const auto word = [&](int offset) {
        return static_cast<std::int32_t>(block.bytes[offset] | (block.bytes[offset + 1] << 8) |
                                         (block.bytes[offset + 2] << 16) |
                                         (static_cast<std::uint32_t>(block.bytes[offset + 3]) << 24));
    };
    // An invalid start time is stored as -1 in each part, after the usual offsets: the month
    // becomes -1 - 1 = -2 and the year -1 - 1900 = -1901. Reading undoes this and must end with an
    // invalid time again.
    EXPECT_EQ(word(374), -1);
    EXPECT_EQ(word(390), -2);
    EXPECT_EQ(word(394), -1901);
    Patient back;
    CTransPatientInfo().TransPatientInfo(block, back);
    EXPECT_FALSE(back.StartTime.IsValid());
}

// A block without birth text gives 1 January 1900, a valid date, unlike the "-1--1--1" of the
// other block, which reads as invalid. Callers therefore cannot tell a missing birth by IsValid
// here.
TEST(CTransPatientInfoTest, RQ1000EmptyBirthReadsAs1900) {
    PatientInfo block;
    Patient back;
    ASSERT_EQ(CTransPatientInfo().TransPatientInfo(block, back), 1);
    EXPECT_EQ(back.Birth, StudyDateTime::FromParts(1900, 1, 1, 0, 0, 0));
}
