#pragma once
// One item of a bar or pie chart.

#include <cstdint>
#include <string>

namespace QEL::VY7::ReportCharts {

struct _ReportChartsInfo {
    std::string name; // UTF-8; the bar's category and legend entry
    double value = 0.0;
    std::uint32_t colour = 0; // COLORREF 0x00BBGGRR; 0 takes the chart's own colour
    std::int32_t spare = 0;
};

} // namespace QEL::VY7::ReportCharts
