#pragma once
// Where the report charts meet Qt: OLE dates as local QDateTimes, date texts
// of the user's locale, and positions on a date-time axis. The date arithmetic
// itself is QEL::Util::COleDate's.

#include "reportcharts/reportcharts_export.h"

#include <QDateTime>

#include <string>

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CChartDate {
public:
    // The local wall-clock time an OLE date names (to the millisecond), and
    // back. A date outside the years 100 to 9999 gives an invalid QDateTime or 0.
    static QDateTime ToDateTime(double oleDate);
    static double FromDateTime(const QDateTime& dateTime);

    // A date-time text in the user's locale (or ISO form) as an OLE date. A text
    // that is no date gives 0 when nothing in it looks like a date and -1 when
    // it has the shape of one but names no real day or time; `parsed` says which.
    static double FromText(const std::string& text, bool* parsed = nullptr);

    // The position of an OLE date on a Qt date-time axis (ms since the epoch);
    // 0 for a date that is not valid.
    static double ToAxisMs(double oleDate);
};

} // namespace QEL::VY7::ReportCharts
