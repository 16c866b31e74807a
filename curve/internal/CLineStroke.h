#pragma once
// Internal: turns a run of curve points into the moves, lines and pixels of
// its line, the way the curve library draws it: a point joined to nothing is
// one pixel, joined points in one pixel column collapse into one vertical
// line, and the line is cut at the first and last column of the range.

#include "curve/CKXPoint.h"
#include "curve/curve_export.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <vector>

namespace QEL::VY7::Curve {

class CCurveStroker;

class CURVE_EXPORT CLineStroke {
public:
    using Points = std::vector<Element::CKXPoint>;
    using Map = std::function<QPoint(const Element::CKXPoint&)>;

    // The linear mapping of a waveform row (HAxisValueToPoint and
    // VAxisValueToPoint with their rounding), spelled out so that a dense
    // page costs no call per point.
    struct Linear {
        std::int64_t hMin = 0;
        std::int64_t span = 1;
        std::int64_t titleWidth = 0;
        std::int64_t width = 0; // draw right - title width
        std::int64_t top = 0;
        std::int64_t height = 0;
        std::int64_t vMin = 0;
        std::int64_t vMax = 1;
        bool reverse = false;
    };

    // The points that draw the time range [from, to]: the segment entering
    // the range and a joined point beyond its end are included. False when
    // none does (all points before the range, or all after it).
    static bool Choose(const Points& points, int from, int to, int& first, int& last);
    // Straight lines through points first..last (indexes, inclusive) between
    // the pixel columns xFrom and xTo.
    static void Straight(CCurveStroker& pen, const Points& points, int first, int last, int xFrom, int xTo,
                         const Map& map);
    static void Straight(CCurveStroker& pen, const Points& points, int first, int last, int xFrom, int xTo,
                         const Linear& mapping);
    // Cardinal splines through each joined run, single pixels for lone points.
    static void Smooth(CCurveStroker& pen, const Points& points, int first, int last, int xFrom, int xTo,
                       const Map& map);
};

} // namespace QEL::VY7::Curve
