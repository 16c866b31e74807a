#pragma once
// The data of the report's line chart: plain arrays of values and dates for
// long series (a night of 1 Hz SpO2 is ~30000 points), filled second by second.

#include "reportcharts/reportcharts_export.h"

#include <cstdint>
#include <vector>

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CVY7VirtualLineSeries {
public:
    enum Component { ComponentValue = 0, ComponentX = 1 };

    // Appends one point (date as OLE date).
    void Append(double xDate, double value);

    // Appends samples at whole seconds from `xStart`. Sample i lies at second
    // timesMs[i] / 1000 (cut toward zero). A sample at the current second is
    // appended; a later one advances the current second by `stepSeconds`,
    // appending 0 at each step short of the sample's second and the sample at
    // its second; an earlier one is dropped. The caller's arrays are not
    // changed. Returns the number of points appended; -1 for a step below 1.
    int AppendSamples(int count, const unsigned short* values, const int* timesMs, int stepSeconds,
                      double xStart);

    int GetPointCount() const { return static_cast<int>(m_xDates.size()); }
    // Component 0 is the value and 1 the date of point `index`; 1 when found,
    // 0 for an index or component outside the series (`out` unchanged).
    int GetComponent(int index, int component, double& out) const;
    const std::vector<double>& GetValues() const { return m_values; }
    const std::vector<double>& GetXDates() const { return m_xDates; }
    std::int64_t GetCurrentSecond() const { return m_currentSecond; }

    void Clear();

private:
    std::vector<double> m_values;
    std::vector<double> m_xDates;
    std::int64_t m_currentSecond = 0;
};

} // namespace QEL::VY7::ReportCharts
