#pragma once
// A waveform curve class for magnifier use; it behaves as CKXCurve.

#include "curve/CKXCurve.h"
#include "curve/curve_export.h"

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXCurveMagnifier : public CKXCurve {
public:
    CKXCurveMagnifier(unsigned id, CKXContainer* window);
    CKXCurve* Clone(unsigned flags, CKXCurve* target) override;
};

} // namespace QEL::VY7::Curve
