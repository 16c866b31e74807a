/*
 * Collects a curve's line segments, single pixels and smooth runs, and paints them when flushed,
 * at the latest in the destructor, so the painter must outlive the stroker. One-pixel pens first
 * try to write straight into the painter's image; whatever remains goes through ordinary painter
 * calls. The line and pixel buffers are borrowed from per-thread spares on construction and handed
 * back on destruction.
 */
#include "curve/internal/CCurveStroker.h"

#include "curve/internal/CPixelTarget.h"

#include <QPainter>
#include <QPen>

namespace QEL::VY7::Curve {

namespace {
// Buffers kept between strokers of one thread, so a page of curves grows them
// once instead of once per curve.
thread_local std::vector<QLine> t_spareLines;
thread_local std::vector<QPoint> t_sparePixels;
} // namespace

CCurveStroker::CCurveStroker(QPainter* dc, COLORREF colour, int width)
    : m_dc(dc), m_colour(colour), m_width(width < 1 ? 1 : width) {
    // Swapping leaves the spares empty, so a second stroker alive on the same thread starts with
    // buffers of its own instead of sharing these.
    m_lines.swap(t_spareLines);
    m_pixels.swap(t_sparePixels);
    m_lines.clear();
    m_pixels.clear();
}

CCurveStroker::~CCurveStroker() {
    Flush();
    m_lines.clear();
    m_pixels.clear();
    // The larger buffer survives as the spare, so strokers that overlap in time don't shrink what
    // the thread has already grown.
    if (m_lines.capacity() > t_spareLines.capacity())
        m_lines.swap(t_spareLines);
    if (m_pixels.capacity() > t_sparePixels.capacity())
        m_pixels.swap(t_sparePixels);
}

void CCurveStroker::SmoothRun(const std::vector<QPoint>& run) {
    if (run.empty())
        return;
    if (run.size() == 1) {
        SetPixel(run.front());
        return;
    }
    // A cardinal spline of tension 0.5 is Catmull-Rom: the Bezier handles lie
    // a sixth of the neighbour chord away from each point.
    const auto at = [&run](std::size_t i) { return QPointF(run[i]); };
    const std::size_t n = run.size();
    m_smooth.moveTo(at(0));
    // The end points stand in for their missing neighbours. For (0,0), (6,6), (12,0) the first
    // segment has p0 = p1 = (0,0), which puts its handles at (1,1) and (4,6).
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const QPointF p0 = at(i == 0 ? 0 : i - 1);
        const QPointF p1 = at(i);
        const QPointF p2 = at(i + 1);
        const QPointF p3 = at(i + 2 < n ? i + 2 : n - 1);
        m_smooth.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
}

void CCurveStroker::WriteDirect() {
    CPixelTarget target(m_dc);
    if (!target.IsValid())
        return;
    const std::uint32_t pixel = CPixelTarget::PixelOf(m_colour);
    // Lines the target cannot take stay for the painter.
    std::size_t kept = 0;
    // Refused lines are packed to the front in place; kept never runs ahead of the line being
    // read, so no unread line is overwritten.
    for (const QLine& line : m_lines)
        if (!target.Line(line, pixel))
            m_lines[kept++] = line;
    m_lines.resize(kept);
    for (const QPoint& p : m_pixels)
        target.Dot(p, pixel);
    m_pixels.clear();
}

void CCurveStroker::Flush() {
    if (!m_dc)
        return;
    if (m_lines.empty() && m_pixels.empty() && m_smooth.isEmpty())
        return;
    // Wider pens skip the direct path, which takes no width.
    if (m_width == 1 && (!m_lines.empty() || !m_pixels.empty()))
        WriteDirect();
    // The direct path may have used up everything, which spares the painter a save and restore.
    if (m_lines.empty() && m_pixels.empty() && m_smooth.isEmpty())
        return;
    m_dc->save();
    const QColor colour = CKXColor::ToQColor(m_colour);
    if (!m_lines.empty()) {
        m_dc->setRenderHint(QPainter::Antialiasing, false);
        m_dc->setPen(QPen(colour, m_width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        m_dc->drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
        m_lines.clear();
    }
    if (!m_pixels.empty()) {
        m_dc->setRenderHint(QPainter::Antialiasing, false);
        m_dc->setPen(QPen(colour, 1));
        m_dc->drawPoints(m_pixels.data(), static_cast<int>(m_pixels.size()));
        m_pixels.clear();
    }
    if (!m_smooth.isEmpty()) {
        m_dc->setRenderHint(QPainter::Antialiasing, true);
        m_dc->setPen(QPen(colour, 1.0));
        m_dc->setBrush(Qt::NoBrush);
        m_dc->drawPath(m_smooth);
        m_smooth.clear();
    }
    m_dc->restore();
}

} // namespace QEL::VY7::Curve
