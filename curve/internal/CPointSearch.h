#pragma once
// Internal: searches and edits of a curve's points, which are kept sorted by
// time (equal times in the order they came).

#include "curve/CKXPoint.h"
#include "curve/curve_export.h"

#include <QPoint>

#include <cstddef>
#include <functional>
#include <vector>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CPointSearch {
public:
    using Points = std::vector<Element::CKXPoint>;

    // Index of the first point with a time after `time` (from index `from` on).
    static std::size_t FirstAfter(const Points& points, std::size_t from, int time);
    // Index of the first point with a time not before `time`.
    static std::size_t FirstNotBefore(const Points& points, int time);
    // Drops the points before index `keep`; in place when `capacity` is the
    // current capacity, else into a vector of exactly that capacity.
    static void DropBefore(Points& points, std::size_t keep, int capacity);
    // The points around [from, to]: one at or before `from` and one beyond
    // `to` included. False, with nothing copied, when none lies after `from`.
    static bool CopyAround(const Points& source, int from, int to, Points& out);
    // The tallest point that maps to pixel column x, null when none does;
    // `index` is the first point not before `time`.
    static const Element::CKXPoint* TallestInColumn(const Points& points, int x, int time, std::size_t& index,
                                                    const std::function<int(int)>& columnOf);
    // Squared distance of p from the line through the points in (low, high]
    // (with the one before when it is not before `viewMin`); -1 when there is none.
    static double MinDistance2(const Points& points, int viewMin, int low, int high, QPoint p,
                               const std::function<QPoint(const Element::CKXPoint&)>& map,
                               const std::function<double(QPoint, QPoint, QPoint)>& segmentDistance2);
};

} // namespace QEL::VY7::Curve
