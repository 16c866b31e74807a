#pragma once
// Internal: creates the curve class of a CurveTypes value.

#include "curve/CKXCurve.h"
#include "curve/curve_export.h"

#include <memory>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CCurveFactory {
public:
    // Null for a type outside 0 to 5.
    static std::unique_ptr<CKXCurve> Create(unsigned id, int type, CKXContainer* window);
};

} // namespace QEL::VY7::Curve
