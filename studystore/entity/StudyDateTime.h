#pragma once
// A date-time as the study tables store it: broken-down fields to the second
// with a status, written as "%Y-%m-%d %H:%M:%S" text. The default value is
// day 0 of the OLE calendar (1899-12-30 00:00:00), valid.

#include "studystore/studystore_export.h"

#include <string>

namespace QEL::VY7::Entity {

struct STUDYSTORE_EXPORT StudyDateTime {
    enum class Status { Valid, Invalid, Null };

    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    Status status = Status::Valid;

    // A valid date-time from the six numbers, or one with status Invalid when
    // they make no date-time (years 100 to 9999).
    static StudyDateTime FromParts(int year, int month, int day, int hour, int minute, int second);
    // Scans "%d-%d-%d %d:%d:%d"; a text that does not give six numbers of a
    // valid date-time reads as Invalid.
    static StudyDateTime FromText(const std::string& text);
    // From an OLE date (days since 1899-12-30), to the second; Invalid when it
    // makes no date-time.
    static StudyDateTime FromOle(double oleDate);
    // The OLE date of a valid date-time; false (nothing written) otherwise.
    bool ToOle(double& oleDate) const;

    // "%Y-%m-%d %H:%M:%S"; empty for Null, "Invalid DateTime" for Invalid.
    std::string ToText() const;
    bool IsValid() const { return status == Status::Valid; }

    bool operator==(const StudyDateTime&) const = default;
};

} // namespace QEL::VY7::Entity
