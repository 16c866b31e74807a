/*
 * Packs three colour channels into one integer with red in the lowest byte, and converts to and
 * from Qt's colour.
 */
#pragma once
// Colours of the curve library: 0x00BBGGRR values, as the hosts store them.

#include "curve/curve_export.h"

#include <QColor>

#include <cstdint>

namespace QEL::VY7::Curve {

using COLORREF = std::uint32_t;

class CURVE_EXPORT CKXColor {
public:
    // Channels are masked to 8 bits, so 256 becomes 0; Rgb(1, 2, 3) gives 0x00030201.
    static constexpr COLORREF Rgb(int r, int g, int b) {
        return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
    }
    static constexpr int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }
    static constexpr int Green(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
    static constexpr int Blue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

    static QColor ToQColor(COLORREF c, int alpha = 255) { return QColor(Red(c), Green(c), Blue(c), alpha); }
    // The colour's alpha is dropped here.
    static COLORREF FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }
};

} // namespace QEL::VY7::Curve
