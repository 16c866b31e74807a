/*
 * Adds to CKXCurve just a Clone that creates this class when no target is given; the base copies
 * the contents.
 */
#include "curve/CKXCurveMagnifier.h"

#include <memory>

namespace QEL::VY7::Curve {

CKXCurveMagnifier::CKXCurveMagnifier(unsigned id, CKXContainer* window) : CKXCurve(id, window) {}

CKXCurve* CKXCurveMagnifier::Clone(unsigned flags, CKXCurve* target) {
    if (!target)
        target = std::make_unique<CKXCurveMagnifier>(m_id, m_window).release();
    return CKXCurve::Clone(flags, target);
}

} // namespace QEL::VY7::Curve
