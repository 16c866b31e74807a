#pragma once
// The review's magnifier window: wheel zoom changes the channel's Zoom in
// steps of two, never to 0.00005 or below; scale text and callipers as on
// the signal curves. Holds only the controller. UI thread only.

#include "curve/CKXHandler.h"
#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class CHisCurveController;

class SUITECOMMON_EXPORT CHisMagnifierHandler : public QEL::VY7::Curve::CKXHandler {
public:
    static constexpr double kMinZoom = 0.00005;

    explicit CHisMagnifierHandler(CHisCurveController* controller) : m_controller(controller) {}
    CHisMagnifierHandler(const CHisMagnifierHandler&) = default;
    CHisMagnifierHandler& operator=(const CHisMagnifierHandler&) = default;
    ~CHisMagnifierHandler() override;

    void PreZoomCurve(void* curve, int notches, QPoint point, int vMin, int vMax, int& newMin,
                      int& newMax) override;
    void ZoomCurve(void* curve, int newMin, int newMax, int oldMin, int oldMax) override;
    void Callipers(void* curve, int startTime, int startValue, int currentTime, int currentValue,
                   std::string& text) override;

private:
    CHisCurveController* m_controller;
};

} // namespace QEL::VY7::Common
