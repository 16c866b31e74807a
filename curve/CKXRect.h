#pragma once
// A rectangle with an exclusive right and bottom edge, the way every
// geometry rule of the curve library counts pixels.

#include "curve/curve_export.h"

#include <QPoint>
#include <QRect>

#include <algorithm>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXRect {
public:
    CKXRect() = default;
    CKXRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Left and top inclusive, right and bottom exclusive.
    bool Contains(const QPoint& p) const {
        return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
    }
    void Inflate(int d) {
        left -= d;
        top -= d;
        right += d;
        bottom += d;
    }
    CKXRect Intersected(const CKXRect& o) const {
        CKXRect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                  std::min(bottom, o.bottom));
        if (r.IsEmpty())
            return CKXRect();
        return r;
    }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const CKXRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

} // namespace QEL::VY7::Curve
