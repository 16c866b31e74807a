/*
 * Finds points by time through binary search and builds trimming, range copies and hit tests on
 * the resulting indexes. All of it relies on the points being sorted by time, and an index equal
 * to the size means that no point qualifies. The mapping to pixels comes from the caller as
 * functions, so the searches hold no state of their own.
 */
#include "curve/internal/CPointSearch.h"

#include <algorithm>

namespace QEL::VY7::Curve {

using Element::CKXPoint;

std::size_t CPointSearch::FirstAfter(const Points& points, std::size_t from, int time) {
    return static_cast<std::size_t>(std::upper_bound(points.begin() + static_cast<std::ptrdiff_t>(from),
                                                     points.end(), CKXPoint(time, 0, 0),
                                                     CKXPoint::CompareByHAxisValue) -
                                    points.begin());
}

std::size_t CPointSearch::FirstNotBefore(const Points& points, int time) {
    return static_cast<std::size_t>(
        std::lower_bound(points.begin(), points.end(), CKXPoint(time, 0, 0), CKXPoint::CompareByHAxisValue) -
        points.begin());
}

// The index must not exceed the size. Erasing keeps the allocation, while any other capacity needs
// a new vector, which grows past the request if more points remain than it allows.
void CPointSearch::DropBefore(Points& points, std::size_t keep, int capacity) {
    const auto first = points.begin() + static_cast<std::ptrdiff_t>(keep);
    if (capacity >= 0 && static_cast<std::size_t>(capacity) == points.capacity()) {
        points.erase(points.begin(), first);
        return;
    }
    Points kept;
    kept.reserve(static_cast<std::size_t>(std::max(capacity, 0)));
    kept.assign(first, points.end());
    points.swap(kept);
}

bool CPointSearch::CopyAround(const Points& source, int from, int to, Points& out) {
    std::size_t p = FirstAfter(source, 0, from);
    if (p == source.size())
        return false;
    if (p != 0)
        --p;
    // With times 0, 10, 20, 30, 40 and the range 15 to 25, p is 1 and q goes from 3 to 4, so 10,
    // 20 and 30 are copied.
    std::size_t q = FirstAfter(source, p + 1, to);
    if (q != source.size())
        ++q;
    // Building the copy apart before swapping keeps this correct even when the output is the
    // source vector.
    Points copy;
    copy.reserve(q - p);
    copy.assign(source.begin() + static_cast<std::ptrdiff_t>(p),
                source.begin() + static_cast<std::ptrdiff_t>(q));
    out.swap(copy);
    return true;
}

const CKXPoint* CPointSearch::TallestInColumn(const Points& points, int x, int time, std::size_t& index,
                                              const std::function<int(int)>& columnOf) {
    index = FirstNotBefore(points, time);
    const CKXPoint* best = nullptr;
    auto consider = [&](std::size_t k) {
        if (!best || points[k].GetVAxisValue() > best->GetVAxisValue())
            best = &points[k];
    };
    // Both walks stop at the first point in another column, so columnOf must not decrease as time
    // grows. On equal heights the point considered first stays.
    for (std::size_t k = index; k-- > 0 && columnOf(points[k].GetHAxisValue()) == x;)
        consider(k);
    for (std::size_t k = index; k < points.size() && columnOf(points[k].GetHAxisValue()) == x; ++k)
        consider(k);
    return best;
}

double CPointSearch::MinDistance2(const Points& points, int viewMin, int low, int high, QPoint p,
                                  const std::function<QPoint(const CKXPoint&)>& map,
                                  const std::function<double(QPoint, QPoint, QPoint)>& segmentDistance2) {
    if (points.empty())
        return -1;
    std::size_t first = FirstAfter(points, 0, low);
    if (first != points.size() && first != 0 && points[first - 1].GetHAxisValue() >= viewMin)
        --first;
    // This end is the first point beyond the range, so that the segment crossing the upper bound
    // is measured too.
    std::size_t last = FirstAfter(points, 0, high);
    if (last == points.size())
        last = points.size() - 1;
    if (first == points.size() || last < first)
        return -1;
    QPoint prev = map(points[first]);
    // The first point counts as a dot, because its link to an earlier point is not examined. Later
    // points that are not joined count as dots as well.
    double d = segmentDistance2(p, prev, prev);
    for (std::size_t i = first + 1; i <= last; ++i) {
        const QPoint cur = map(points[i]);
        d = std::min(d,
                     points[i].IsJoined() ? segmentDistance2(p, prev, cur) : segmentDistance2(p, cur, cur));
        prev = cur;
    }
    return d;
}

} // namespace QEL::VY7::Curve
