/*
 * Collects bars and turns them into one stepped outline. AddBar normalises each bar as it is
 * stored, and Outline clips the stored bars to the axis and sweeps their edges from left to right
 * without changing them. The minimum width acts only inside AddBar, so it must be set before the
 * bars it should widen.
 */
#include "reportcharts/internal/CSkyline.h"

#include <algorithm>
#include <set>

namespace QEL::VY7::ReportCharts {

void CSkyline::AddBar(double from, double to, double height) {
    if (to < from) {
        std::swap(from, to);
    }
    if (to - from < m_minimumWidth) {
        to = from + m_minimumWidth;
    }
    m_bars.push_back(Bar{from, to, height});
}

QList<QPointF> CSkyline::Outline(double axisFrom, double axisTo) const {
    // Sweep over the bar edges; the tallest open bar gives the height between edges.
    struct Edge {
        double x;
        bool opens;
        double height;
    };
    std::vector<Edge> edges;
    edges.reserve(m_bars.size() * 2);
    for (const Bar& bar : m_bars) {
        const double from = std::max(bar.from, axisFrom);
        const double to = std::min(bar.to, axisTo);
        if (to <= from) {
            continue;
        }
        edges.push_back(Edge{from, true, bar.height});
        edges.push_back(Edge{to, false, bar.height});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.x < b.x; });

    QList<QPointF> points;
    const auto add = [&points](double x, double y) {
        if (points.isEmpty() || points.last() != QPointF(x, y)) {
            points.append(QPointF(x, y));
        }
    };
    add(axisFrom, 0.0);
    std::multiset<double> open;
    double current = 0.0;
    std::size_t i = 0;
    while (i < edges.size()) {
        const double x = edges[i].x;
        // Takes every edge at this x before comparing heights, so two touching bars of equal
        // height give no dip to 0 between them.
        for (; i < edges.size() && edges[i].x == x; ++i) {
            if (edges[i].opens) {
                open.insert(edges[i].height);
            } else {
                // Erasing by iterator removes one entry, where erasing by value would drop every
                // open bar of that height. A bar opens at a strictly smaller x than it closes, so
                // its height is found.
                open.erase(open.find(edges[i].height));
            }
        }
        const double next = open.empty() ? 0.0 : *open.rbegin();
        if (next != current) {
            add(x, current);
            add(x, next);
            current = next;
        }
    }
    add(axisTo, current);
    return points;
}

} // namespace QEL::VY7::ReportCharts
