#pragma once
// Turns the strftime-style date format of the report charts ("%H:%M") into the
// format text Qt's date-time axis takes.

#include "reportcharts/reportcharts_export.h"

#include <QString>

#include <string>

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CDateFormat {
public:
    // Unknown conversions are kept as literal text; other text is quoted so Qt
    // does not read its letters as fields.
    static QString ToQtFormat(const std::string& strftimeFormat);
};

} // namespace QEL::VY7::ReportCharts
