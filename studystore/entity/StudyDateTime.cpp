/*
 * Converts date-times between six numbers, text and OLE dates. Text and OLE input are first split
 * into numbers and then pass through FromParts, which checks the calendar and clock ranges for
 * both. Failure is reported in the status of the returned value, so a caller has to look there
 * before it uses the fields.
 */
#include "studystore/entity/StudyDateTime.h"

#include "foundation/utility/COleDate.h"

#include <cstdio>

namespace QEL::VY7::Entity {

namespace {

bool IsLeapYear(int year) {
    // 1900 divides by 100 but not by 400, so it has no leap day; 2000 has one.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12 because it indexes the table. FromParts tests the month first, and its
// short-circuit keeps this call from running otherwise.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

StudyDateTime StudyDateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
    StudyDateTime value;
    const bool valid = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
                       minute <= 59 && second >= 0 && second <= 59;
    if (!valid) {
        // The date fields keep their 1899-12-30 defaults here; 2023-02-29, for example, fails
        // because February 2023 has 28 days.
        value.status = Status::Invalid;
        return value;
    }
    value.Year = year;
    value.Month = month;
    value.Day = day;
    value.Hour = hour;
    value.Minute = minute;
    value.Second = second;
    return value;
}

StudyDateTime StudyDateTime::FromText(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The empty text that ToText gives for Null yields no numbers, so Null comes back as Invalid.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) {
        StudyDateTime invalid;
        invalid.status = Status::Invalid;
        return invalid;
    }
    return FromParts(year, month, day, hour, minute, second);
}

std::string StudyDateTime::ToText() const {
    if (status == Status::Null)
        return {};
    if (status == Status::Invalid)
        return "Invalid DateTime";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", Year, Month, Day, Hour, Minute, Second);
    return text;
}

StudyDateTime StudyDateTime::FromOle(double oleDate) {
    Util::COleDate::Fields fields;
    if (Util::COleDate::ToFields(oleDate, fields) != 1) {
        StudyDateTime invalid;
        invalid.status = Status::Invalid;
        return invalid;
    }
    return FromParts(fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second);
}

bool StudyDateTime::ToOle(double& oleDate) const {
    if (!IsValid())
        return false;
    Util::COleDate::Fields fields;
    fields.year = Year;
    fields.month = Month;
    fields.day = Day;
    fields.hour = Hour;
    fields.minute = Minute;
    fields.second = Second;
    return Util::COleDate::FromFields(fields, oleDate) == 1;
}

} // namespace QEL::VY7::Entity
