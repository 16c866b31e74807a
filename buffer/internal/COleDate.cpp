/*
 * Converts calendar fields to an OLE date and back, to the whole second. Both directions pass
 * through a day number counted from 1970-01-01, shifted by kOleEpochDays, while the time of day
 * travels as the fraction of the double. The fields are checked on the way in and the range of the
 * number on the way back, before the calendar arithmetic runs. The weekday is ignored on input and
 * computed on output.
 */
#include "buffer/internal/COleDate.h"

#include <cmath>
#include <cstdint>

namespace QEL::VY7::Buffer::internal {

namespace {

constexpr double kMinOle = -657434.0;          // 0100-01-01
constexpr double kMaxOle = 2958465.99999;      // 9999-12-31 end of day
constexpr std::int64_t kOleEpochDays = -25569; // 1899-12-30 from 1970-01-01

// Howard Hinnant's civil-date algorithms.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years run from March here, which puts the leap day last: 2000-02-29 belongs to year 1999.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Counts days from 1 March; (153 * n + 2) / 5 is the number of days before the n-th month
    // after March, so April (n = 1) gives 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing. Day 1460, the leap day closing the fourth year,
    // becomes 1459 and stays in year 3 instead of spilling into year 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 10 and 11 counted from March are January and February, which belong to the next
    // calendar year, hence the 1 added below.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(int y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

} // namespace

double COleDate::FromDateTime(const _DateTime& date) {
    const int y = date.year;
    // The month is checked before DaysInMonth uses it as an index. The 0.0 returned for bad fields
    // is also the value of 1899-12-30 at midnight.
    if (y < 100 || y > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(y, date.month) || date.hour > 23 || date.minute > 59 || date.second > 59)
        return 0.0;
    const std::int64_t days = DaysFromCivil(y, date.month, date.day) - kOleEpochDays;
    const double dayFraction = (date.hour * 3600.0 + date.minute * 60.0 + date.second) / 86400.0;
    // Before the epoch the fraction counts forward from the day's start, as OLE dates do.
    return days >= 0 ? static_cast<double>(days) + dayFraction : static_cast<double>(days) - dayFraction;
}

_DateTime COleDate::ToDateTime(double oleDate) {
    _DateTime invalid{0xFFFF, 255, 255, 255, 255, 255, 254};
    // NaN fails no comparison, so it needs its own test. The bounds also keep the conversions to
    // integers below in range.
    if (!std::isfinite(oleDate) || oleDate < kMinOle || oleDate > kMaxOle)
        return invalid;
    // Cuts toward zero, so the fraction is read as a size without sign: -1.25 is day -1 at 06:00,
    // that is 1899-12-29.
    double whole = std::trunc(oleDate);
    std::int64_t seconds = std::llround(std::fabs(oleDate - whole) * 86400.0);
    std::int64_t days = static_cast<std::int64_t>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += oleDate >= 0 ? 1 : -1;
    }
    // Also gives the weekday, with Sunday as 0. 1900-01-01 is day -25567, whose remainder is -3;
    // adding 7 and 4 gives 8, so 1, a Monday.
    const std::int64_t unixDays = days + kOleEpochDays;
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(unixDays, y, m, d);
    _DateTime out;
    out.year = static_cast<std::uint16_t>(y);
    out.month = static_cast<std::uint8_t>(m);
    out.day = static_cast<std::uint8_t>(d);
    out.hour = static_cast<std::uint8_t>(seconds / 3600);
    out.minute = static_cast<std::uint8_t>((seconds / 60) % 60);
    out.second = static_cast<std::uint8_t>(seconds % 60);
    // 1970-01-01 was a Thursday.
    out.dayOfWeek = static_cast<std::uint8_t>(((unixDays % 7) + 7 + 4) % 7);
    return out;
}

} // namespace QEL::VY7::Buffer::internal
