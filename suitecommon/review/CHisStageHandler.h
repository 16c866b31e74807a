#pragma once
// The review's hypnogram: dragging the window marker jumps the signal
// container there; while the signal container auto-scrolls the marker
// stays where it is. Holds only the controller. UI thread only.

#include "curve/CKXHandler.h"
#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class CHisCurveController;

class SUITECOMMON_EXPORT CHisStageHandler : public QEL::VY7::Curve::CKXHandler {
public:
    explicit CHisStageHandler(CHisCurveController* controller) : m_controller(controller) {}
    CHisStageHandler(const CHisStageHandler&) = default;
    CHisStageHandler& operator=(const CHisStageHandler&) = default;
    ~CHisStageHandler() override;

    int EventChange(void* window, void* marker, void* previous) override;
    void EventChanging(void* window, void* marker, void* previous) override;

private:
    bool Scrolling() const;

    CHisCurveController* m_controller;
};

} // namespace QEL::VY7::Common
