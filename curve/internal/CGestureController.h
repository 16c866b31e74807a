#pragma once
// Internal: the mouse state machine of a curve window. A hover makes a
// gesture pending (kind of COperation), a press starts it, moves step it
// (and CGestureFeedback draws it), a release or leaving the window ends it
// and asks the handler whether the change is kept. Also the wheel, the
// context menu and the hit tests they share. The right-button tools and the
// curve drag are CToolGestures'.

#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "curve/curve_export.h"
#include "curve/internal/COperation.h"

#include <QPoint>

class QWidget;

namespace QEL::VY7::Curve {

class CKXContainer;
class CKXCurve;

class CURVE_EXPORT CGestureController {
public:
    explicit CGestureController(CKXContainer& window);

    COperation& Op() { return m_op; }
    const COperation& Op() const { return m_op; }

    int OnSetCursor(QPoint point);
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnMouseLeave();
    void OnMouseWheel(short delta, QPoint screenPoint);
    void OnContextMenu(QPoint screenPoint);
    // The model step of the running gesture for the pointer at `point`.
    void Advance(QPoint point);
    // Ends the gesture: references cleared, the feedback erased, the arrow cursor back.
    void End(QPoint point);
    // The curve or the event is going away.
    void Forget(const CKXCurve* curve);
    void ForgetEvent(const Element::CKXEvent* event);

    CKXCurve* CurveOnTitleTop(QPoint point) const;
    Element::CKXLabel* LabelOnLine(QPoint point) const;
    Element::CKXLabel* LabelOnText(QPoint point) const;
    void SetCursor(int shape) const;

private:
    void PressOnNothing(QPoint point, bool& feedback);
    void PressOnBoundary();
    void StartEventGesture(CKXCurve* curve, Element::CKXEvent* event, int kind);
    // The hypnogram's period jumps by whole spans to the slot under time t; true when it moved.
    bool JumpStageEvent(CKXCurve* curve, Element::CKXEvent* event, int t) const;
    void MoveRefreshLine(int time);
    void ReleaseLabel();
    void AdvanceEventEdge(int time);
    QPoint ToClient(QPoint screenPoint) const;

    CKXContainer& m_window;
    COperation m_op;
};

} // namespace QEL::VY7::Curve
