/*
 * Paints each point as a filled rectangle and finds the point that belongs to a pixel column. The
 * bar width drives both: it sets what is painted and how far from its centre a bar can be picked.
 * Straight and smooth drawing end in the same routine, so the smoothing mode does not change the
 * picture.
 */
#include "curve/CKXCurveBar.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace QEL::VY7::Curve {

CKXCurveBar::CKXCurveBar(unsigned id, CKXContainer* window) : CKXCurve(id, window) {}

CKXCurve::CurveTypes CKXCurveBar::GetType() const {
    return TypeBar;
}

void CKXCurveBar::SetBarColorAndWidth(COLORREF colour, int width) {
    m_barColor = colour;
    m_barWidth = width;
    Touch();
}

// Draws nothing while the width is zero or negative, as it is until SetBarColorAndWidth is called.
// A bar is centred on its point: width 5 at column 100 fills columns 98 to 102.
void CKXCurveBar::DrawCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last, int, int,
                                int mapping) {
    if (m_barWidth <= 0 || first < 0 || last >= static_cast<int>(points.size()))
        return;
    const QColor colour = CKXColor::ToQColor(m_barColor);
    for (int i = first; i <= last; ++i) {
        const QPoint p = MapPoint(points[static_cast<std::size_t>(i)], mapping);
        const int height = m_titleRect.bottom - p.y();
        if (height > 0)
            dc->fillRect(QRect(p.x() - m_barWidth / 2, p.y(), m_barWidth, height), colour);
    }
}

void CKXCurveBar::DrawSmoothCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last,
                                      int xFrom, int xTo, int mapping) {
    DrawCurveLine(dc, points, first, last, xFrom, xTo, mapping);
}

int CKXCurveBar::GetUniqueVAxisValue(int x, CKXPoint& out) const {
    if (m_points.empty())
        return 0;
    std::size_t i = 0;
    int t = 0;
    if (const CKXPoint* best = TallestPointInColumn(x, i, t)) {
        out = *best;
        return 1;
    }
    // No bar in the column: a neighbour whose bar reaches over it.
    const int reach = m_barWidth / 2;
    // The points i - 1 and i are the neighbours on either side of the column; the earlier one wins
    // when both bars reach x.
    if (i > 0 && std::abs(HAxisValueToPoint(m_points[i - 1].GetHAxisValue()) - x) <= reach) {
        out = m_points[i - 1];
        return 1;
    }
    if (i < m_points.size() && std::abs(HAxisValueToPoint(m_points[i].GetHAxisValue()) - x) <= reach) {
        out = m_points[i];
        return 1;
    }
    return 0;
}

CKXCurve* CKXCurveBar::Clone(unsigned flags, CKXCurve* target) {
    // Created here so that the copy has this class; the base Clone then fills it.
    if (!target)
        target = std::make_unique<CKXCurveBar>(m_id, m_window).release();
    CKXCurve::Clone(flags, target);
    if (auto* bar = dynamic_cast<CKXCurveBar*>(target)) {
        bar->m_barWidth = m_barWidth;
        bar->m_barColor = m_barColor;
    }
    return target;
}

} // namespace QEL::VY7::Curve
