/*
 * Keeps a line's points in two parallel arrays, dates and values, which grow and are cleared
 * together so one index serves both. The current second outlives each AppendSamples call, so a
 * further batch carries on from where the last one stopped until Clear sets it back to 0.
 */
#include "reportcharts/CVY7VirtualLineSeries.h"

#include "foundation/utility/COleDate.h"

namespace QEL::VY7::ReportCharts {

void CVY7VirtualLineSeries::Append(double xDate, double value) {
    m_xDates.push_back(xDate);
    m_values.push_back(value);
}

int CVY7VirtualLineSeries::AppendSamples(int count, const unsigned short* values, const int* timesMs,
                                         int stepSeconds, double xStart) {
    // Tested before the empty input, so a bad step gives -1 even when there are no samples.
    if (stepSeconds < 1) {
        // A step of 0 would never reach the next sample.
        return -1;
    }
    if (count <= 0 || values == nullptr || timesMs == nullptr) {
        return 0;
    }
    const int before = GetPointCount();
    for (int i = 0; i < count; ++i) {
        const std::int64_t second = timesMs[i] / 1000;
        const double value = values[i];
        if (second == m_currentSecond) {
            Append(QEL::Util::COleDate::AddMs(xStart, second * 1000), value);
            continue;
        }
        // With step 1 and the current second at 0, a sample at second 3 adds 0 at seconds 1 and 2,
        // then its value at 3.
        while (m_currentSecond < second) {
            m_currentSecond += stepSeconds;
            Append(QEL::Util::COleDate::AddMs(xStart, m_currentSecond * 1000),
                   m_currentSecond == second ? value : 0.0);
        }
    }
    return GetPointCount() - before;
}

int CVY7VirtualLineSeries::GetComponent(int index, int component, double& out) const {
    if (index < 0 || index >= GetPointCount()) {
        return 0;
    }
    switch (component) {
        case ComponentValue:
            out = m_values[static_cast<std::size_t>(index)];
            return 1;
        case ComponentX:
            out = m_xDates[static_cast<std::size_t>(index)];
            return 1;
        default:
            return 0;
    }
}

void CVY7VirtualLineSeries::Clear() {
    m_values.clear();
    m_xDates.clear();
    m_currentSecond = 0;
}

} // namespace QEL::VY7::ReportCharts
