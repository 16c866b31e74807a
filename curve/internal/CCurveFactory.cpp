#include "curve/internal/CCurveFactory.h"

#include "curve/CKXCurveBar.h"
#include "curve/CKXCurveDiscrete.h"
#include "curve/CKXCurveGroup.h"
#include "curve/CKXCurveHeart.h"
#include "curve/CKXCurveStage.h"

namespace QEL::VY7::Curve {

CKXCurve* CCurveFactory::Create(unsigned id, int type, CKXContainer* window) {
    switch (type) {
        case CKXCurve::TypeWaveform:
            return new CKXCurve(id, window);
        case CKXCurve::TypeDiscrete:
            return new CKXCurveDiscrete(id, window);
        case CKXCurve::TypeHeart:
            return new CKXCurveHeart(id, window);
        case CKXCurve::TypeStage:
            return new CKXCurveStage(id, window);
        case CKXCurve::TypeBar:
            return new CKXCurveBar(id, window);
        case CKXCurve::TypeGroup:
            return new CKXCurveGroup(id, window);
        default:
            return nullptr;
    }
}

} // namespace QEL::VY7::Curve
