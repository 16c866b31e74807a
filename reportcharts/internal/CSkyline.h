#pragma once
// Outline of a set of bars along one axis, drawn as the upper edge of one area
// series: overlapping bars merge (the highest wins), so the filled polygon never
// crosses itself and thousands of bars cost one series.

#include "reportcharts/reportcharts_export.h"

#include <QList>
#include <QPointF>

#include <vector>

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CSkyline {
public:
    // Adds a bar over [from, to) of the given height above the base 0. Bars
    // narrower than the minimum width are widened from their start, so that a
    // short event still leaves a visible mark.
    void AddBar(double from, double to, double height);
    void SetMinimumWidth(double width) { m_minimumWidth = width; }
    bool IsEmpty() const { return m_bars.empty(); }

    // The outline from `axisFrom` to `axisTo`, x ascending, y the bar height and
    // 0 where no bar stands. Parts of bars outside the axis are cut off.
    QList<QPointF> Outline(double axisFrom, double axisTo) const;

private:
    struct Bar {
        double from;
        double to;
        double height;
    };
    std::vector<Bar> m_bars;
    double m_minimumWidth = 0.0;
};

} // namespace QEL::VY7::ReportCharts
