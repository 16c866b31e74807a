/*
 * Turns a curve type number into a new curve of the matching class, which the caller then owns;
 * the id and window go to its constructor unchanged.
 */
#include "curve/internal/CCurveFactory.h"

#include "curve/CKXCurveBar.h"
#include "curve/CKXCurveDiscrete.h"
#include "curve/CKXCurveGroup.h"
#include "curve/CKXCurveHeart.h"
#include "curve/CKXCurveStage.h"

namespace QEL::VY7::Curve {

std::unique_ptr<CKXCurve> CCurveFactory::Create(unsigned id, int type, CKXContainer* window) {
    switch (type) {
        case CKXCurve::TypeWaveform:
            return std::make_unique<CKXCurve>(id, window);
        case CKXCurve::TypeDiscrete:
            return std::make_unique<CKXCurveDiscrete>(id, window);
        case CKXCurve::TypeHeart:
            return std::make_unique<CKXCurveHeart>(id, window);
        case CKXCurve::TypeStage:
            return std::make_unique<CKXCurveStage>(id, window);
        case CKXCurve::TypeBar:
            return std::make_unique<CKXCurveBar>(id, window);
        case CKXCurve::TypeGroup:
            return std::make_unique<CKXCurveGroup>(id, window);
        default:
            // An unknown type raises no error, so the caller has to test for null before using the
            // result.
            return nullptr;
    }
}

} // namespace QEL::VY7::Curve
