#include "curve/internal/CLineStroke.h"

#include "curve/internal/CCurveStroker.h"

#include <algorithm>

namespace QEL::VY7::Curve {

using Element::CKXPoint;

namespace {

// Integer division that rounds halves up for non-negative operands.
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
    return (num + (den >> 1)) / den;
}

// Value ranges up to this size map rows through a table.
constexpr std::int64_t kMaxRowTable = 1 << 16;

int Interpolate(int y0, int y1, int x0, int x1, int x) {
    if (x1 == x0)
        return y1;
    return static_cast<int>(y1 + static_cast<std::int64_t>(y0 - y1) * (x1 - x) / (x1 - x0));
}

template <class MapPoint>
void StraightImpl(CCurveStroker& pen, const CLineStroke::Points& points, int first, int last, int xFrom,
                  int xTo, const MapPoint& mapPoint) {
    const auto joined = [&points](int i) { return points[static_cast<std::size_t>(i)].IsJoined(); };
    const auto map = [&](int i) { return mapPoint(points[static_cast<std::size_t>(i)]); };

    QPoint p0 = map(first);
    if (first == last) {
        pen.SetPixel(p0);
        return;
    }
    QPoint prev;
    int i = first + 1;
    if (p0.x() < xFrom) {
        const QPoint p1 = map(first + 1);
        pen.MoveTo(QPoint(xFrom, Interpolate(p0.y(), p1.y(), p0.x(), p1.x(), xFrom)));
        if (p1.x() >= xTo) {
            pen.LineTo(QPoint(xTo, Interpolate(p0.y(), p1.y(), p0.x(), p1.x(), xTo)));
            return;
        }
        pen.LineTo(p1);
        if (first + 1 == last)
            return;
        prev = p1;
        i = first + 2;
    } else {
        pen.MoveTo(p0);
        prev = p0;
    }
    bool increased = false;
    // A point that ends a run of one is drawn as a single pixel.
    const auto isolatedPrevious = [&](int k) {
        if (!joined(k - 1) || k == first + 1)
            pen.SetPixel(prev);
    };
    for (; i <= last - 1; ++i) {
        QPoint cur = map(i);
        if (cur.x() == prev.x() && joined(i)) {
            // Joined points in one column collapse into one vertical line.
            int low = std::min(prev.y(), cur.y());
            int high = std::max(prev.y(), cur.y());
            const bool downward = !increased;
            int j = i;
            QPoint runEnd = cur;
            while (j + 1 <= last - 1 && joined(j + 1)) {
                const QPoint next = map(j + 1);
                if (next.x() != cur.x())
                    break;
                low = std::min(low, next.y());
                high = std::max(high, next.y());
                runEnd = next;
                ++j;
            }
            if (downward && i != first + 1) {
                pen.MoveTo(QPoint(cur.x(), high));
                pen.LineTo(QPoint(cur.x(), low));
            } else {
                pen.MoveTo(QPoint(cur.x(), low));
                pen.LineTo(QPoint(cur.x(), high));
            }
            pen.MoveTo(runEnd);
            increased = runEnd.y() > prev.y();
            prev = runEnd;
            i = j;
            continue;
        }
        if (!joined(i)) {
            isolatedPrevious(i);
            pen.MoveTo(cur);
        } else {
            pen.LineTo(cur);
        }
        increased = cur.y() > prev.y();
        prev = cur;
    }
    const QPoint end = map(last);
    if (end.x() > xTo) {
        pen.LineTo(QPoint(xTo, Interpolate(prev.y(), end.y(), prev.x(), end.x(), xTo)));
    } else if (!joined(last)) {
        isolatedPrevious(last);
        pen.SetPixel(end);
    } else {
        pen.LineTo(end);
    }
}

} // namespace

bool CLineStroke::Choose(const Points& points, int from, int to, int& first, int& last) {
    const auto after = [&points](Points::const_iterator begin, int time) {
        return std::upper_bound(begin, points.end(), CKXPoint(time, 0, 0), CKXPoint::CompareByHAxisValue);
    };
    auto firstIt = after(points.begin(), from);
    if (firstIt == points.end())
        return false;
    if (firstIt != points.begin() && (firstIt->IsJoined() || std::prev(firstIt)->GetHAxisValue() == from))
        --firstIt;
    // No line enters the range and no point lies in it: drawing the points
    // beyond its end would ink the columns right of it (in a sweep, the
    // previous page right of the refresh line).
    if (firstIt->GetHAxisValue() > to)
        return false;
    auto lastIt = after(firstIt + 1, to);
    if (lastIt == points.end() ||
        (lastIt != points.begin() && (std::prev(lastIt)->GetHAxisValue() == to || !lastIt->IsJoined())))
        --lastIt;
    first = static_cast<int>(firstIt - points.begin());
    last = static_cast<int>(lastIt - points.begin());
    return last >= first;
}

void CLineStroke::Straight(CCurveStroker& pen, const Points& points, int first, int last, int xFrom, int xTo,
                           const Map& map) {
    if (first < 0 || last >= static_cast<int>(points.size()) || last < first)
        return;
    StraightImpl(pen, points, first, last, xFrom, xTo, map);
}

void CLineStroke::Straight(CCurveStroker& pen, const Points& points, int first, int last, int xFrom, int xTo,
                           const Linear& m) {
    if (first < 0 || last >= static_cast<int>(points.size()) || last < first || m.span == 0 ||
        m.vMax == m.vMin)
        return;
    const std::int64_t vRange = m.vMax - m.vMin;
    // A dense page maps thousands of points onto a few hundred columns and
    // rows: rows of in-range values come from a table, and a column is kept
    // until a time passes its right edge, so most points cost no division.
    // Both give exactly what the divisions give.
    // A table costs a division per row: it pays only for more points than rows.
    thread_local std::vector<int> rows;
    rows.clear();
    if (vRange > 0 && vRange <= kMaxRowTable && vRange < static_cast<std::int64_t>(last) - first) {
        rows.resize(static_cast<std::size_t>(vRange) + 1);
        for (std::int64_t v = 0; v <= vRange; ++v)
            rows[static_cast<std::size_t>(v)] =
                static_cast<int>(m.top + RoundDiv((m.reverse ? v : vRange - v) * m.height, vRange));
    }
    const bool columnsCacheable = m.span > 0 && m.width > 0;
    std::int64_t columnFrom = 1;
    std::int64_t columnTo = 0; // times [columnFrom, columnTo) share column
    int column = 0;
    StraightImpl(pen, points, first, last, xFrom, xTo, [&](const CKXPoint& p) {
        const std::int64_t t = p.GetHAxisValue();
        if (t < columnFrom || t >= columnTo) {
            const std::int64_t k = RoundDiv((t - m.hMin) * m.width, m.span);
            column = static_cast<int>(m.titleWidth + k);
            if (columnsCacheable && t >= m.hMin) {
                // The first time of the next column: (t - hMin) * width + span / 2 >= (k + 1) * span.
                const std::int64_t need = (k + 1) * m.span - (m.span >> 1);
                columnFrom = t;
                columnTo = m.hMin + (need + m.width - 1) / m.width;
            } else {
                columnFrom = 1;
                columnTo = 0;
            }
        }
        const std::int64_t v = static_cast<std::int64_t>(p.GetVAxisValue()) - m.vMin;
        if (v >= 0 && static_cast<std::size_t>(v) < rows.size())
            return QPoint(column, rows[static_cast<std::size_t>(v)]);
        const std::int64_t offset = m.reverse ? p.GetVAxisValue() - m.vMin : m.vMax - p.GetVAxisValue();
        return QPoint(column, static_cast<int>(m.top + RoundDiv(offset * m.height, vRange)));
    });
}

void CLineStroke::Smooth(CCurveStroker& pen, const Points& points, int first, int last, int xFrom, int xTo,
                         const Map& mapPoint) {
    if (first < 0 || last >= static_cast<int>(points.size()) || last < first)
        return;
    const auto joined = [&points](int i) { return points[static_cast<std::size_t>(i)].IsJoined(); };
    const auto map = [&](int i) { return mapPoint(points[static_cast<std::size_t>(i)]); };
    const QPoint p0 = map(first);
    if (first == last) {
        pen.SetPixel(p0);
        return;
    }
    std::vector<QPoint> run;
    int i = first + 1;
    if (p0.x() < xFrom) {
        const QPoint p1 = map(first + 1);
        run.emplace_back(xFrom, Interpolate(p0.y(), p1.y(), p0.x(), p1.x(), xFrom));
        if (p1.x() > xTo) {
            run.emplace_back(xTo, Interpolate(p0.y(), p1.y(), p0.x(), p1.x(), xTo));
            pen.SmoothRun(run);
            return;
        }
        run.push_back(p1);
        i = first + 2;
    } else {
        run.push_back(p0);
    }
    for (; i <= last - 1; ++i) {
        const QPoint cur = map(i);
        if (!joined(i)) {
            pen.SmoothRun(run);
            run.clear();
        }
        run.push_back(cur);
    }
    if (i == last) {
        const QPoint end = map(last);
        if (end.x() > xTo && !run.empty()) {
            run.emplace_back(xTo, Interpolate(run.back().y(), end.y(), run.back().x(), end.x(), xTo));
        } else if (!joined(last)) {
            pen.SmoothRun(run);
            run.assign(1, end);
        } else {
            run.push_back(end);
        }
    }
    pen.SmoothRun(run);
}

} // namespace QEL::VY7::Curve
