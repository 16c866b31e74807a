#include "curve/CKXCurveMagnifier.h"

namespace QEL::VY7::Curve {

CKXCurveMagnifier::CKXCurveMagnifier(unsigned id, CKXContainer* window) : CKXCurve(id, window) {}

CKXCurve* CKXCurveMagnifier::Clone(unsigned flags, CKXCurve* target) {
    if (!target)
        target = new CKXCurveMagnifier(m_id, m_window);
    return CKXCurve::Clone(flags, target);
}

} // namespace QEL::VY7::Curve
