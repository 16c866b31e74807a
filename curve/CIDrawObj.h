#pragma once
// Anything the curve library can paint.

#include "curve/curve_export.h"

class QPainter;

namespace QEL::VY7::Curve {

class CURVE_EXPORT CIDrawObj {
public:
    virtual ~CIDrawObj();
    virtual void Draw(QPainter* dc) = 0;
};

} // namespace QEL::VY7::Curve
