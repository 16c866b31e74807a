#pragma once
// Calendar date-times as whole seconds counted from 1970-01-01 00:00 of the
// same clock (no time zone is applied), and as OLE dates.

#include "buffer/_DateTime.h"

#include <chrono>
#include <cstdint>
#include <ctime>

namespace QEL::DAq::internal {

// False for a date-time that does not exist (or a year outside 1900 to 9999).
inline bool CalendarSeconds(int year, int month, int day, int hour, int minute, int second,
                            std::int64_t& out) {
    using namespace std::chrono;
    if (year < 1900 || year > 9999 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return false;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok())
        return false;
    out = static_cast<std::int64_t>(sys_days(date).time_since_epoch().count()) * 86400 + hour * 3600 +
          minute * 60 + second;
    return true;
}

// A date of a recording's head.
inline bool CalendarSeconds(const QEL::VY7::Buffer::_DateTime& date, std::int64_t& out) {
    return CalendarSeconds(date.year, date.month, date.day, date.hour, date.minute, date.second, out);
}

// Days from 1899-12-30 to 1970-01-01.
inline constexpr double kOleDaysTo1970 = 25569.0;

inline double OleFromSeconds(std::int64_t seconds) {
    return static_cast<double>(seconds) / 86400.0 + kOleDaysTo1970;
}

// The PC's local time now, whole seconds.
inline std::int64_t NowLocalSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::int64_t out = 0;
    CalendarSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec, out);
    return out;
}

} // namespace QEL::DAq::internal
