/*
 * Stores opaque pixels directly in the raster image behind a painter, so that dense drawing avoids
 * the painter's cost per line. The constructor tests the painter once and sets the image pointer
 * only when each test passes; with a null pointer the drawing methods do nothing. A caller can
 * therefore try this path first and use the painter whenever Line or CopyOpaque returns false. The
 * bits, stride and clip are captured at construction, so a target must not outlive the image or a
 * change of the painter's state.
 */
#include "curve/internal/CPixelTarget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace QEL::VY7::Curve {

namespace {

// Opaque pixels have the same 32-bit value in these three formats, since premultiplying by an
// alpha of 255 changes nothing.
bool IsPlain32Bit(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// 16.16 quotient of two 26.6 differences, as the stroker forms it.
std::int64_t FixedDiv(std::int64_t x, std::int64_t y) {
    // The divisor must not be zero; Line passes the difference along the major axis, which is
    // nonzero once equal ends are handled.
    return x * 65536 / y;
}

} // namespace

CPixelTarget::CPixelTarget(QPainter* dc) {
    if (!dc || !dc->isActive())
        return;
    QPaintDevice* device = dc->device();
    if (!device || device->devType() != QInternal::Image)
        return;
    auto* image = static_cast<QImage*>(device);
    // A shared image would detach on write and leave the painter's copy behind.
    if (!IsPlain32Bit(image->format()) || image->devicePixelRatio() != 1.0 || !image->isDetached())
        return;
    if (!dc->paintEngine() || dc->paintEngine()->type() != QPaintEngine::Raster)
        return;
    // Only without a transform are the caller's coordinates also pixel indexes. At full opacity
    // both modes accepted below reduce to a plain store for an opaque colour.
    if (dc->deviceTransform().type() != QTransform::TxNone || dc->opacity() < 1.0)
        return;
    const auto mode = dc->compositionMode();
    if (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source)
        return;
    QRect clip = image->rect();
    if (dc->hasClipping()) {
        const QRegion region = dc->clipRegion();
        // One rectangle is all that Put can test; a region of several would be wrongly widened by
        // its bounding box.
        if (region.rectCount() > 1)
            return;
        clip &= region.boundingRect();
    }
    m_bits = image->bits();
    m_stride = image->bytesPerLine();
    m_width = image->width();
    m_height = image->height();
    m_clip = clip;
}

std::uint32_t CPixelTarget::PixelOf(std::uint32_t colorref) {
    const std::uint32_t r = colorref & 0xFF;
    const std::uint32_t g = (colorref >> 8) & 0xFF;
    const std::uint32_t b = (colorref >> 16) & 0xFF;
    // Red and blue trade places: 0x000000FF, pure red, becomes 0xFFFF0000.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void CPixelTarget::Dot(QPoint p, std::uint32_t pixel) {
    if (m_bits && p.x() >= 0 && p.y() >= 0 && p.x() < m_width && p.y() < m_height)
        Put(p.x(), p.y(), pixel);
}

bool CPixelTarget::CopyOpaque(const QImage& source, const QRect& area) {
    // The clip lies within the target image, so containment in it also bounds the writes; the
    // source needs its own test.
    if (!m_bits || area.isEmpty() || source.format() != QImage::Format_RGB32 || !m_clip.contains(area) ||
        !source.rect().contains(area))
        return false;
    const std::size_t bytes = static_cast<std::size_t>(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(m_bits + y * m_stride + area.left() * 4, source.constScanLine(y) + area.left() * 4,
                    bytes);
    return true;
}

bool CPixelTarget::Line(const QLine& line, std::uint32_t pixel) {
    if (!m_bits)
        return false;
    const int ax = line.x1();
    const int ay = line.y1();
    const int bx = line.x2();
    const int by = line.y2();
    if (ax < 0 || bx < 0 || ay < 0 || by < 0 || ax >= m_width || bx >= m_width || ay >= m_height ||
        by >= m_height)
        return false;
    if (ax == bx && ay == by) {
        Put(ax, ay, pixel);
        return true;
    }
    // Returning true for a column outside the clip tells the caller that the line is dealt with
    // and needs no painter. A line from y 2 to y 5 sets rows 2, 3 and 4.
    if (ax == bx) {
        // Vertical: every row from the upper end, the lower end left out.
        if (ax < m_clip.left() || ax > m_clip.right())
            return true;
        const int from = std::max(std::min(ay, by), m_clip.top());
        const int to = std::min(std::max(ay, by) - 1, m_clip.bottom());
        auto* p = reinterpret_cast<std::uint32_t*>(m_bits + from * m_stride) + ax;
        const std::int64_t step = m_stride / 4;
        for (int y = from; y <= to; ++y, p += step)
            *p = pixel;
        return true;
    }
    // The stroker's arithmetic: 26.6 ends, a 16.16 slope along the major axis,
    // the far end of the major axis left out.
    std::int64_t x1 = std::int64_t(ax) * 64;
    std::int64_t y1 = std::int64_t(ay) * 64;
    std::int64_t x2 = std::int64_t(bx) * 64;
    std::int64_t y2 = std::int64_t(by) * 64;
    if (std::llabs(x2 - x1) < std::llabs(y2 - y1)) {
        // Ordering the ends makes the omitted end the lower one whichever way the line was given.
        if (y1 > y2) {
            std::swap(y1, y2);
            std::swap(x1, x2);
        }
        const std::int64_t xinc = FixedDiv(x2 - x1, y2 - y1);
        std::int64_t x = x1 * 1024;
        int y = static_cast<int>((y1 + 32) >> 6);
        const int ys = static_cast<int>((y2 + 32) >> 6);
        const std::int64_t round = xinc > 0 ? 32 : 0;
        // A rising slope is sampled half a step on, other slopes at the start. From (0,0) to (2,4)
        // the increment is 32768 and x starts at 16384, which gives columns 0, 0, 1, 1 in rows 0
        // to 3.
        x += ((std::int64_t(y) * 64) + round - y1) * xinc >> 6;
        for (; y < ys; ++y, x += xinc)
            Put(static_cast<int>(x >> 16), y, pixel);
    } else {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const std::int64_t yinc = FixedDiv(y2 - y1, x2 - x1);
        std::int64_t y = y1 * 1024;
        int x = static_cast<int>((x1 + 32) >> 6);
        const int xs = static_cast<int>((x2 + 32) >> 6);
        const std::int64_t round = yinc > 0 ? 32 : 0;
        // The same rule with the axes exchanged, also used when both differences are equal. From
        // (0,2) to (4,0) the increment is -32768 and y starts at 131072, which gives rows 2, 1, 1,
        // 0.
        y += ((std::int64_t(x) * 64) + round - x1) * yinc >> 6;
        for (; x < xs; ++x, y += yinc)
            Put(x, static_cast<int>(y >> 16), pixel);
    }
    return true;
}

} // namespace QEL::VY7::Curve
