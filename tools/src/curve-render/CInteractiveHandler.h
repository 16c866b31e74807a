#pragma once
// The handler of curve-render's interactive window: keeps every drawn or
// moved event and label, pages with the wheel and feeds auto-scroll from the
// synthetic night [0, dataEndMs].

#include "curve/CKXContainer.h"
#include "curve/CKXHandler.h"

class CInteractiveHandler : public QEL::VY7::Curve::CKXHandler {
public:
    CInteractiveHandler(QEL::VY7::Curve::CKXContainer* window, int dataEndMs);

    int EventChange(void* curve, void* event, void* previous) override;
    int LabelChange(void* window, void* label, void* previous) override;
    void MouseWheelOnCurve(void* curve, QPoint point, int notches) override;
    int AutoScrollRequireData(void* window, int direction, int& positionMs) override;

private:
    QEL::VY7::Curve::CKXContainer* m_window;
    int m_dataEndMs;
};
