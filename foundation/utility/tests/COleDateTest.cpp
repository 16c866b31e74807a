/*
 * Checks conversions between calendar fields, OLE automation dates and system clock times. An OLE
 * date counts days from 30 December 1899, and its fraction runs forward through the day even when
 * the number is negative, so -1.25 is 29 December at 06:00. That makes plain addition wrong before
 * the epoch, and AddMs is tested against a linear day count that has no such fold. Conversions
 * return 1 on success and 0 on failure, and tables of cases cover the limits of years 100 to 9999.
 */
#include "foundation/utility/COleDate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using QEL::Util::COleDate;
using Fields = QEL::Util::COleDate::Fields;

namespace {

struct DateCase {
    const char* name;
    Fields fields;
    // The expected date, written as days plus a part of a day: 22:30:15 is 81015 seconds, giving
    // 45356 + 81015 / 86400.
    double ole;
};

class OleDateBothWays : public ::testing::TestWithParam<DateCase> {};

TEST_P(OleDateBothWays, ConvertsFieldsToDateAndBack) {
    const DateCase& c = GetParam();
    // Starting from NaN makes the comparison fail if the conversion reports success without
    // storing a result.
    double ole = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(COleDate::FromFields(c.fields, ole), 1);
    // The tolerance of 1e-9 days is about 0.09 ms, well below the one millisecond step of the
    // fields.
    EXPECT_NEAR(ole, c.ole, 1e-9);
    Fields back;
    // Rounding to the second would drop the 500 ms of the Milliseconds case, so the finer mode is
    // used where the fields have a fraction.
    const COleDate::Rounding rounding =
        c.fields.millisecond != 0 ? COleDate::Rounding::ToMillisecond : COleDate::Rounding::ToSecond;
    ASSERT_EQ(COleDate::ToFields(c.ole, back, rounding), 1);
    EXPECT_EQ(back, c.fields);
}

// Day of week: 0 Sunday .. 6 Saturday.
INSTANTIATE_TEST_SUITE_P(
    Dates, OleDateBothWays,
    ::testing::Values(
        DateCase{"Epoch", {1899, 12, 30, 0, 0, 0, 0, 6}, 0.0},
        DateCase{"EpochNoon", {1899, 12, 30, 12, 0, 0, 0, 6}, 0.5},
        DateCase{"EpochNextDay", {1899, 12, 31, 0, 0, 0, 0, 0}, 1.0},
        DateCase{"Y2kNoon", {2000, 1, 1, 12, 0, 0, 0, 6}, 36526.5},
        DateCase{"LeapDay", {2024, 2, 29, 6, 0, 0, 0, 4}, 45351.25},
        DateCase{"StudyNight", {2024, 1, 31, 22, 30, 0, 0, 3}, 45322.0 + 1350.0 / 1440.0},
        DateCase{"EveningWithSeconds", {2024, 3, 5, 22, 30, 15, 0, 2}, 45356.0 + 81015.0 / 86400.0},
        DateCase{"Milliseconds", {2024, 3, 5, 0, 0, 1, 500, 2}, 45356.0 + 1.5 / 86400.0},
        // Before the epoch the fraction still counts forward through the day.
        DateCase{"BeforeEpoch", {1899, 12, 29, 6, 0, 0, 0, 5}, -1.25},
        DateCase{"BeforeEpochEvening", {1899, 12, 29, 18, 0, 0, 0, 5}, -1.75},
        DateCase{"BeforeEpochMidnight", {1899, 12, 28, 0, 0, 0, 0, 4}, -2.0},
        DateCase{"FirstValidDay", {100, 1, 1, 0, 0, 0, 0, 5}, -657434.0},
        DateCase{"LastValidSecond", {9999, 12, 31, 23, 59, 59, 0, 5}, 2958465.0 + 86399.0 / 86400.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidFieldsCase {
    const char* name;
    Fields fields;
};

class OleDateInvalidFields : public ::testing::TestWithParam<InvalidFieldsCase> {};

TEST_P(OleDateInvalidFields, GiveZeroAndLeaveTheDate) {
    // An arbitrary value that must still be there afterwards, since a refused conversion may not
    // touch its output.
    double ole = 123.0;
    EXPECT_FALSE(COleDate::IsValid(GetParam().fields));
    EXPECT_EQ(COleDate::FromFields(GetParam().fields, ole), 0);
    EXPECT_EQ(ole, 123.0);
}

// Values just past a limit are refused, not carried over: hour 24 does not become the next day.
// 1900 is no leap year because it divides by 100 but not by 400.
INSTANTIATE_TEST_SUITE_P(
    Fields, OleDateInvalidFields,
    ::testing::Values(InvalidFieldsCase{"February31", {2023, 2, 31, 0, 0, 0, 0, 0}},
                      InvalidFieldsCase{"February29NotLeap", {1900, 2, 29, 0, 0, 0, 0, 0}},
                      InvalidFieldsCase{"Month13", {2024, 13, 1, 0, 0, 0, 0, 0}},
                      InvalidFieldsCase{"Day0", {2024, 1, 0, 0, 0, 0, 0, 0}},
                      InvalidFieldsCase{"Hour24", {2023, 1, 1, 24, 0, 0, 0, 0}},
                      InvalidFieldsCase{"Minute60", {2023, 1, 1, 0, 60, 0, 0, 0}},
                      InvalidFieldsCase{"Second60", {2023, 1, 1, 0, 0, 60, 0, 0}},
                      InvalidFieldsCase{"Millisecond1000", {2023, 1, 1, 0, 0, 0, 1000, 0}},
                      InvalidFieldsCase{"NegativeHour", {2023, 1, 1, -1, 0, 0, 0, 0}},
                      InvalidFieldsCase{"Year99", {99, 12, 31, 0, 0, 0, 0, 0}},
                      InvalidFieldsCase{"Year10000", {10000, 1, 1, 0, 0, 0, 0, 0}},
                      InvalidFieldsCase{"InvalidMarker", {0xFFFF, 255, 255, 255, 255, 255, 0, 254}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OleDate, InvalidValuesGiveZeroAndLeaveTheFields) {
    // Besides values that are not finite or far too large, the last two are exactly one day
    // outside the valid range on either side.
    const double invalid[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e9,
                              -1e7,
                              2958466.0,
                              -657435.0};
    for (const double ole : invalid) {
        Fields fields{2000, 1, 2, 3, 4, 5, 6, 0};
        const Fields before = fields;
        EXPECT_FALSE(COleDate::IsValid(ole)) << ole;
        EXPECT_EQ(COleDate::ToFields(ole, fields), 0) << ole;
        EXPECT_EQ(fields, before) << ole;
    }
    EXPECT_TRUE(COleDate::IsValid(0.0));
    EXPECT_TRUE(COleDate::IsValid(-657434.5)); // noon of the first valid day
}

TEST(OleDate, RoundsToTheNearestSecondAcrossMidnightAndTheEpoch) {
    // The cases halve this again, so they lie a quarter second before midnight, at 23:59:59.75,
    // clearly on the side that rounds up.
    const double halfSecond = 0.5 / 86400.0;
    Fields f;
    // Half a second before midnight rounds up into the next day.
    ASSERT_EQ(COleDate::ToFields(1.0 - halfSecond / 2.0, f), 1);
    EXPECT_EQ(f, (Fields{1899, 12, 31, 0, 0, 0, 0, 0}));
    // The last instant of 1899-12-29 is just before the epoch day, not two days back.
    ASSERT_EQ(COleDate::ToFields(-1.0 - (1.0 - halfSecond / 2.0), f), 1);
    EXPECT_EQ(f, (Fields{1899, 12, 30, 0, 0, 0, 0, 6}));
    // Without a third argument the result is rounded to whole seconds, so 1.4 s gives second 1 and
    // no milliseconds; the next call keeps the 400.
    ASSERT_EQ(COleDate::ToFields(45356.0 + 1.4 / 86400.0, f), 1);
    EXPECT_EQ(f.second, 1);
    EXPECT_EQ(f.millisecond, 0);
    ASSERT_EQ(COleDate::ToFields(45356.0 + 1.4 / 86400.0, f, COleDate::Rounding::ToMillisecond), 1);
    EXPECT_EQ(f.millisecond, 400);
    // Rounding up out of 9999 leaves the valid years.
    EXPECT_EQ(COleDate::ToFields(2958465.0 + (86400.0 - 0.2) / 86400.0, f), 0);
}

struct AddMsCase {
    const char* name;
    double start;
    std::int64_t elapsedMs;
    double expected;
};

class OleDateAddMs : public ::testing::TestWithParam<AddMsCase> {};

TEST_P(OleDateAddMs, MovesAcrossTheEpochInOleConvention) {
    const AddMsCase& c = GetParam();
    // For -1.75 plus 12 h, the linear value is -1 + 0.75 = -0.25; adding 0.5 gives 0.25, which is
    // already the OLE form from the epoch on.
    EXPECT_NEAR(COleDate::AddMs(c.start, c.elapsedMs), c.expected, 1e-9);
}

// The products are computed as int before they widen to 64 bits, so a case beyond about 24 days
// needs a 64-bit factor.
INSTANTIATE_TEST_SUITE_P(
    Table, OleDateAddMs,
    ::testing::Values(AddMsCase{"SixHoursFromMidnight", 45000.0, 6 * 3600 * 1000, 45000.25},
                      AddMsCase{"KeepsMilliseconds", 45000.0, 1999, 45000.0 + 1.999 / 86400.0},
                      AddMsCase{"Backwards", 45000.5, -1999, 45000.5 - 1.999 / 86400.0},
                      // 29 Dec 1899 06:00 plus 12 h is 29 Dec 18:00: -1.75, not -0.75.
                      AddMsCase{"BeforeEpochFractionCountsAway", -1.25, 12 * 3600 * 1000, -1.75},
                      // 29 Dec 1899 18:00 plus 12 h crosses into 30 Dec 06:00.
                      AddMsCase{"CrossesIntoEpochDay", -1.75, 12 * 3600 * 1000, 0.25},
                      AddMsCase{"CrossesBackBeforeEpoch", 0.25, -12 * 3600 * 1000, -1.75},
                      AddMsCase{"LandsOnWholeDayBeforeEpoch", -1.75, -18 * 3600 * 1000, -1.0}),
    [](const ::testing::TestParamInfo<AddMsCase>& info) { return std::string(info.param.name); });

TEST(OleDate, LinearDaysAreContinuousAndInvertible) {
    // Each pair is an OLE date and its linear value: the whole part plus the size of the fraction,
    // as in -1.25 to -1 + 0.25 = -0.75. The fractions are exact in binary, which allows the strict
    // comparison.
    const double cases[][2] = {{0.0, 0.0},     {0.5, 0.5},     {-0.5, 0.5},  {-1.0, -1.0},
                               {-1.25, -0.75}, {-1.75, -0.25}, {-2.0, -2.0}, {45322.75, 45322.75}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(COleDate::ToLinearDays(c[0]), c[1]) << c[0];
        if (c[0] != -0.5) { // -0.5 and 0.5 name the same instant
            EXPECT_DOUBLE_EQ(COleDate::FromLinearDays(c[1]), c[0]) << c[1];
        }
    }
}

TEST(OleDate, TimePointsAreUtcAndRoundTrip) {
    using namespace std::chrono;
    system_clock::time_point tp;
    // 25569 is the number of days from 30 December 1899 to 1 January 1970, where the system clock
    // starts.
    ASSERT_EQ(COleDate::ToTimePoint(25569.0, tp), 1);
    EXPECT_EQ(tp, system_clock::time_point{});
    ASSERT_EQ(COleDate::ToTimePoint(45351.25, tp), 1);
    EXPECT_EQ(tp, sys_days{year{2024} / February / 29} + hours{6});
    double ole = 0.0;
    ASSERT_EQ(COleDate::FromTimePoint(sys_days{year{1899} / December / 29} + hours{6}, ole), 1);
    EXPECT_DOUBLE_EQ(ole, -1.25);
    ASSERT_EQ(COleDate::FromTimePoint(
                  sys_days{year{2024} / March / 5} + hours{22} + minutes{30} + seconds{15}, ole),
              1);
    Fields f;
    // Rounding to the second absorbs the tiny error from holding the time as a fraction of a day.
    ASSERT_EQ(COleDate::ToFields(ole, f), 1);
    EXPECT_EQ(f, (Fields{2024, 3, 5, 22, 30, 15, 0, 2}));
    EXPECT_EQ(COleDate::ToTimePoint(std::numeric_limits<double>::quiet_NaN(), tp), 0);
    // The expected result depends on the clock's tick. Nanoseconds in 64 bits reach only about 292
    // years from 1970, so the year 100 does not fit and 0 is expected; with microseconds it fits
    // and 1 is expected.
    EXPECT_EQ(COleDate::ToTimePoint(-657434.0, tp), 1 - (system_clock::duration::period::den > 1000000));
}

} // namespace
