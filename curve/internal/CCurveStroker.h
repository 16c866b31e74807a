#pragma once
// Internal: collects the moves, lines and single pixels of a curve line the
// way a GDI pen would receive them, and paints them in batches: straight
// into the image where the painter allows it, else one drawLines call.

#include "curve/CKXColor.h"
#include "curve/curve_export.h"

#include <QLine>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>

#include <vector>

class QPainter;

namespace QEL::VY7::Curve {

class CURVE_EXPORT CCurveStroker {
public:
    CCurveStroker(QPainter* dc, COLORREF colour, int width);
    ~CCurveStroker();
    CCurveStroker(const CCurveStroker&) = delete;
    CCurveStroker& operator=(const CCurveStroker&) = delete;

    void MoveTo(QPoint p) { m_current = p; }
    void LineTo(QPoint p) {
        m_lines.emplace_back(m_current, p);
        m_current = p;
    }
    void SetPixel(QPoint p) { m_pixels.push_back(p); }
    // A smooth run: one point is a pixel, more a cardinal spline (tension 0.5).
    void SmoothRun(const std::vector<QPoint>& run);
    void Flush();

private:
    // Writes what it can straight into the painter's image.
    void WriteDirect();

    QPainter* m_dc;
    COLORREF m_colour;
    int m_width;
    QPoint m_current;
    std::vector<QLine> m_lines;
    std::vector<QPoint> m_pixels;
    QPainterPath m_smooth;
};

} // namespace QEL::VY7::Curve
