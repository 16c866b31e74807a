/*
 * Converts between OLE date doubles, calendar fields and system clock time points. Reading a date
 * goes through LinearMs, which removes the sign rule, checks the range and rounds to whole
 * milliseconds on a continuous scale; integer arithmetic then splits days from time of day.
 * Writing one puts the sign rule back last. No state is shared, and the public conversions assign
 * their output only on success.
 */
#include "foundation/utility/COleDate.h"

#include <cmath>

namespace QEL::Util {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kOleEpochFromUnixDays = -25569; // 1899-12-30
constexpr double kMinLinearDays = -657434.0;           // 0100-01-01 00:00
constexpr double kEndLinearDays = 2958466.0;           // 10000-01-01 00:00, excluded

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day ends its year. 1970-01-01 becomes year 1969, era
    // 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    // Division truncates toward zero, so a negative z is shifted first to get the floor; doe then
    // stays within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February get back the year that DaysFromCivil took from them.
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table; IsValid tests the month before calling this.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Whole milliseconds since the epoch on the linear scale, rounded as asked.
bool LinearMs(double oleDate, COleDate::Rounding rounding, std::int64_t& totalMs) {
    if (!std::isfinite(oleDate))
        return false;
    const double linear = COleDate::ToLinearDays(oleDate);
    // Checked before the cast below, so that the product fits 64 bits.
    if (linear < kMinLinearDays || linear >= kEndLinearDays)
        return false;
    const std::int64_t unitMs = rounding == COleDate::Rounding::ToSecond ? 1000 : 1;
    // Whole units are rounded and then scaled back, so ToSecond yields multiples of 1000: 1.6 s
    // gives 2000.
    const double units = std::round(linear * static_cast<double>(kMsPerDay / unitMs));
    totalMs = static_cast<std::int64_t>(units) * unitMs;
    // Rounding up at the last instant of 9999 would leave the valid years.
    return totalMs < static_cast<std::int64_t>(kEndLinearDays) * kMsPerDay;
}

} // namespace

bool COleDate::IsValid(const Fields& f) {
    return f.year >= 100 && f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= DaysInMonth(f.year, f.month) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 &&
           f.minute <= 59 && f.second >= 0 && f.second <= 59 && f.millisecond >= 0 && f.millisecond <= 999;
}

bool COleDate::IsValid(double oleDate) {
    std::int64_t totalMs = 0;
    return LinearMs(oleDate, Rounding::ToMillisecond, totalMs);
}

int COleDate::FromFields(const Fields& f, double& oleDate) {
    if (!IsValid(f))
        return 0;
    const std::int64_t days =
        DaysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) -
        kOleEpochFromUnixDays;
    const std::int64_t msOfDay = ((f.hour * 60LL + f.minute) * 60LL + f.second) * 1000LL + f.millisecond;
    // The day and the time of day stay apart so that the sign rule leaves a
    // whole day exact.
    const double fraction = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    // Before the epoch the time of day is subtracted: 1899-12-29 06:00 has days -1 and fraction
    // 0.25, giving -1.25.
    oleDate = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return 1;
}

int COleDate::ToFields(double oleDate, Fields& fields, Rounding rounding) {
    std::int64_t totalMs = 0;
    if (!LinearMs(oleDate, rounding, totalMs))
        return 0;
    std::int64_t days = totalMs / kMsPerDay;
    std::int64_t msOfDay = totalMs % kMsPerDay;
    // Linear -0.75 is -64800000 ms, which divides into day 0 and a negative remainder; the
    // correction makes it day -1 with 21600000 ms, 06:00.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    const std::int64_t unixDays = days + kOleEpochFromUnixDays;
    Fields out;
    CivilFromDays(unixDays, out.year, out.month, out.day);
    out.hour = static_cast<int>(msOfDay / 3600000);
    out.minute = static_cast<int>(msOfDay / 60000 % 60);
    out.second = static_cast<int>(msOfDay / 1000 % 60);
    out.millisecond = static_cast<int>(msOfDay % 1000);
    // 1970-01-01 was a Thursday.
    out.dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);
    fields = out;
    return 1;
}

double COleDate::ToLinearDays(double oleDate) {
    // Written as a negation so that NaN is returned unchanged too.
    if (!(oleDate < 0.0))
        return oleDate;
    const double day = std::ceil(oleDate);
    // For -1.25, day is -1 and the result is -1 + 0.25 = -0.75.
    return day - (oleDate - day);
}

double COleDate::FromLinearDays(double linearDays) {
    if (!(linearDays < 0.0))
        return linearDays;
    // floor finds the start of the day: -0.75 gives day -1 and fraction 0.25, so the result is
    // -1.25.
    const double day = std::floor(linearDays);
    const double fraction = linearDays - day;
    return fraction == 0.0 ? day : day - fraction;
}

double COleDate::AddMs(double oleDate, std::int64_t elapsedMs) {
    // Added on the linear scale, where crossing the epoch needs no special case: -1.25 plus one
    // day is -0.75 + 1 = 0.25.
    return FromLinearDays(ToLinearDays(oleDate) +
                          static_cast<double>(elapsedMs) / static_cast<double>(kMsPerDay));
}

int COleDate::ToTimePoint(double oleDate, std::chrono::system_clock::time_point& timePoint) {
    std::int64_t totalMs = 0;
    if (!LinearMs(oleDate, Rounding::ToMillisecond, totalMs))
        return 0;
    const std::chrono::milliseconds sinceUnix(totalMs + kOleEpochFromUnixDays * kMsPerDay);
    // A nanosecond clock spans only about 1678 to 2262.
    using Clock = std::chrono::system_clock;
    // floor puts the minimum below what the clock can hold, hence the added millisecond. Comparing
    // in milliseconds keeps the duration_cast below from overflowing.
    if (sinceUnix < std::chrono::floor<std::chrono::milliseconds>(Clock::duration::min()) +
                        std::chrono::milliseconds(1) ||
        sinceUnix > std::chrono::floor<std::chrono::milliseconds>(Clock::duration::max()))
        return 0;
    timePoint = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceUnix));
    return 1;
}

int COleDate::FromTimePoint(std::chrono::system_clock::time_point timePoint, double& oleDate) {
    // floor, not truncation, so times before 1970 also go to the earlier millisecond.
    const auto sinceUnixMs =
        std::chrono::floor<std::chrono::milliseconds>(timePoint.time_since_epoch()).count();
    const std::int64_t totalMs = sinceUnixMs - kOleEpochFromUnixDays * kMsPerDay;
    const double linear = static_cast<double>(totalMs) / static_cast<double>(kMsPerDay);
    if (linear < kMinLinearDays || linear >= kEndLinearDays)
        return 0;
    oleDate = FromLinearDays(linear);
    return 1;
}

} // namespace QEL::Util
