#pragma once
// OLE dates (days since 1899-12-30, the fraction the time of day) as the report
// charts use them: adding elapsed times and placing them on a date-time axis.

#include "reportcharts/reportcharts_export.h"

#include <QDateTime>

#include <cstdint>
#include <string>

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT COleTime {
public:
    // `oleDate` plus `elapsedMs` cut toward zero to whole seconds. Before
    // 1899-12-30 the OLE rule holds: the fraction counts away from the integer day.
    static double AddMs(double oleDate, std::int64_t elapsedMs);

    // A continuous day count (no OLE sign rule) and back.
    static double ToLinearDays(double oleDate);
    static double FromLinearDays(double linearDays);

    // The local wall-clock time an OLE date names, and back.
    static QDateTime ToDateTime(double oleDate);
    static double FromDateTime(const QDateTime& dateTime);

    // A date-time text in the user's locale (or ISO form) as an OLE date. A text
    // that is no date gives 0 when nothing in it looks like a date and -1 when
    // it has the shape of one but names no real day or time; `parsed` says which.
    static double FromText(const std::string& text, bool* parsed = nullptr);

    // The position of an OLE date on a Qt date-time axis (ms since the epoch).
    static double ToAxisMs(double oleDate);
};

} // namespace QEL::VY7::ReportCharts
