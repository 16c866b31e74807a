#pragma once
// Internal: writes the pixels of 1-px solid lines and dots straight into the
// image a painter draws on, exactly as the painter's aliased cosmetic stroker
// would set them. A dense page is hundreds of thousands of short lines; going
// through the painter costs far more per line than the pixels themselves.
//
// Valid only while the painter's state allows it: a 32-bit image at device
// pixel ratio 1, the raster engine, no transform, full opacity, source-over
// or source composition and a rectangular clip. Anything else (printers,
// transforms, odd clips) stays with the painter.

#include "curve/curve_export.h"

#include <QLine>
#include <QPoint>
#include <QRect>

#include <cstdint>

class QImage;
class QPainter;

namespace QEL::VY7::Curve {

class CURVE_EXPORT CPixelTarget {
public:
    explicit CPixelTarget(QPainter* dc);

    bool IsValid() const { return m_bits != nullptr; }
    // Draws the line; false, with nothing drawn, when an end lies outside the
    // image (the painter first cuts such a line at the image edge, which moves
    // its pixels, so it must draw it itself).
    bool Line(const QLine& line, std::uint32_t pixel);
    void Dot(QPoint p, std::uint32_t pixel);
    // Copies the area of an opaque (RGB32) picture to the same place; false,
    // with nothing copied, unless the whole area lies in the clip.
    bool CopyOpaque(const QImage& source, const QRect& area);

    // The opaque 32-bit pixel of a 0x00BBGGRR colour.
    static std::uint32_t PixelOf(std::uint32_t colorref);

private:
    void Put(int x, int y, std::uint32_t pixel) {
        if (x >= m_clip.left() && x <= m_clip.right() && y >= m_clip.top() && y <= m_clip.bottom())
            reinterpret_cast<std::uint32_t*>(m_bits + y * m_stride)[x] = pixel;
    }

    unsigned char* m_bits = nullptr;
    std::int64_t m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    QRect m_clip;
};

} // namespace QEL::VY7::Curve
