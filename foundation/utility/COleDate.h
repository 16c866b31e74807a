#pragma once
// OLE dates: days since 1899-12-30 00:00 as a double, the fraction the time of
// day. Before the epoch the integer part counts days backwards while the
// fraction is still a positive time of day (-1.25 is 1899-12-29 06:00), so the
// value is not a continuous day count there; `ToLinearDays` gives one. Valid
// dates lie in the years 100 to 9999. Pure functions; safe from any thread.

#include "foundation/utility/utility_export.h"

#include <chrono>
#include <cstdint>

namespace QEL::Util {

class UTILITY_EXPORT COleDate {
public:
    // Calendar fields of a date-time; `dayOfWeek` 0 is Sunday and is only
    // written by `ToFields`.
    struct Fields {
        int year = 1899;
        int month = 12;
        int day = 30;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        int dayOfWeek = 6;

        bool operator==(const Fields&) const = default;
    };

    enum class Rounding { ToSecond, ToMillisecond };

    // True when the fields name a real date-time in the years 100 to 9999.
    static bool IsValid(const Fields& fields);
    // True when the value is finite and names a date-time in the years 100 to 9999.
    static bool IsValid(double oleDate);

    // 1 and the OLE date of the fields; 0 (and `oleDate` untouched) when the
    // fields are not valid.
    static int FromFields(const Fields& fields, double& oleDate);
    // 1 and the fields of the date rounded to the nearest second or
    // millisecond; 0 (and `fields` untouched) when the date is not valid.
    static int ToFields(double oleDate, Fields& fields, Rounding rounding = Rounding::ToSecond);

    // A continuous day count from the epoch (no sign rule) and back.
    static double ToLinearDays(double oleDate);
    static double FromLinearDays(double linearDays);
    // `oleDate` moved by `elapsedMs`, across the epoch if need be.
    static double AddMs(double oleDate, std::int64_t elapsedMs);

    // The OLE date read as UTC, to the millisecond. 0 when the date is not
    // valid or lies outside the clock's span (a nanosecond clock: about 1678 to 2262).
    static int ToTimePoint(double oleDate, std::chrono::system_clock::time_point& timePoint);
    static int FromTimePoint(std::chrono::system_clock::time_point timePoint, double& oleDate);
};

} // namespace QEL::Util
