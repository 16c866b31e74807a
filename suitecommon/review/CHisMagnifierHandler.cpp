/*
 * Turns wheel notches over the magnifier into a new Zoom on the curve's channel and the digital
 * range that goes with it. Scale and calliper texts come from CHisCurveHandler's static functions,
 * which get the controller held here.
 */
#include "suitecommon/review/CHisMagnifierHandler.h"

#include "curve/CKXCurve.h"
#include "studystore/entity/ChannelInfo.h"
#include "suitecommon/channels/CVY7Channel.h"
#include "suitecommon/review/CHisCurveController.h"
#include "suitecommon/review/CHisCurveHandler.h"

namespace QEL::VY7::Common {

using QEL::VY7::Curve::CKXCurve;

CHisMagnifierHandler::~CHisMagnifierHandler() = default;

void CHisMagnifierHandler::PreZoomCurve(void* curvePtr, int notches, QPoint, int vMin, int vMax, int& newMin,
                                        int& newMax) {
    // Handing back the current range first leaves the view unchanged on each path that rejects the
    // step.
    newMin = vMin;
    newMax = vMax;
    auto* curve = static_cast<CKXCurve*>(curvePtr);
    CCurveController::ChannelInfo* info = CCurveController::ChannelOf(curve);
    if (info == nullptr || m_controller == nullptr || m_controller->GetVY7Channel() == nullptr)
        return;
    // Only the sign of notches counts: three notches up take Zoom from 1 to 2, not to 8.
    const double zoom = notches > 0 ? info->Zoom * 2 : info->Zoom * 0.5;
    int low = 0;
    int high = 0;
    // Zoom is stored only together with a valid range; halving 0.00008 gives 0.00004, which is
    // dropped.
    if (zoom > kMinZoom && m_controller->GetVY7Channel()->GetDigitalRange(info, zoom, low, high)) {
        info->Zoom = zoom;
        newMin = low;
        newMax = high;
    }
}

void CHisMagnifierHandler::ZoomCurve(void* curve, int, int, int, int) {
    CHisCurveHandler::SetScaleText(m_controller, static_cast<CKXCurve*>(curve));
}

void CHisMagnifierHandler::Callipers(void* curve, int startTime, int startValue, int currentTime,
                                     int currentValue, std::string& text) {
    text = CHisCurveHandler::CalliperText(m_controller, static_cast<CKXCurve*>(curve), startTime, startValue,
                                          currentTime, currentValue);
}

} // namespace QEL::VY7::Common
