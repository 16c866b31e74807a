#pragma once
// One span of a level over time: a line level or, for the sleep chart, a stage run.

namespace QEL::VY7::ReportCharts {

struct _ReportChartsVirtualInfo {
    double value = 0.0;   // the level; the stage code for the sleep chart
    double startMs = 0.0; // from the start of the chart's X range
    double endMs = 0.0;
};

} // namespace QEL::VY7::ReportCharts
