/*
 * Lets the left button pan and the wheel zoom a curve, with the drag state kept in the operation
 * record of Gestures(). A press picks the curve, and each move turns the step since the last point
 * into a shift of both axes. Horizontal shifts are held inside the limit from SetHAxisLimit and
 * reported to the owner, if one is set. The wheel changes the vertical range alone, and m_handler
 * works out the new values.
 */
#include "curve/CKXContainerMagnifier.h"

#include "curve/internal/CGestureController.h"

#include <QWidget>

namespace QEL::VY7::Curve {

CKXContainerMagnifier::CKXContainerMagnifier() = default;

void CKXContainerMagnifier::SetHAxisLimit(int min, int max) {
    m_limitMin = min;
    m_limitMax = max;
}

void CKXContainerMagnifier::GetHAxisLimit(int& min, int& max) const {
    min = m_limitMin;
    max = m_limitMax;
}

void CKXContainerMagnifier::OnLButtonDownEvent(unsigned flags, QPoint point) {
    COperation& op = Gestures().Op();
    if (op.kind != COperation::KindNone) {
        CKXContainer::OnLButtonDownEvent(flags, point);
        return;
    }
    // A press on a title or outside a curve starts no drag; just the two points are stored.
    CKXCurve* curve = GetCurveByPos(point);
    if (curve && !curve->IsPointInTitle(point)) {
        op.inProgress = 1;
        op.kind = COperation::KindDragCurve;
        op.curve = curve;
    }
    op.anchor = point;
    op.last = point;
}

void CKXContainerMagnifier::OnMouseMoveEvent(unsigned flags, QPoint point) {
    COperation& op = Gestures().Op();
    if (!op.inProgress || op.kind != COperation::KindDragCurve || !op.curve) {
        CKXContainer::OnMouseMoveEvent(flags, point);
        return;
    }
    CKXCurve* curve = op.curve;
    // op.last stays put here, so the next move outside the title covers the whole distance since
    // then.
    if (curve->IsPointInTitle(point))
        return;
    CKXCurve::CKXPoint a;
    CKXCurve::CKXPoint b;
    curve->PointToValue(op.last, a);
    curve->PointToValue(point, b);
    const long long min = curve->GetHAxisMin();
    const long long max = curve->GetHAxisMax();
    const long long d = static_cast<long long>(a.GetHAxisValue()) - b.GetHAxisValue();
    // With a range of 1000 to 2000, a limit of 0 to 2500 and d of 800, the maximum would be 2800,
    // so the range stops at 1500 to 2500.
    long long newMin = min + d;
    long long newMax = max + d;
    // Held inside the limit with the span unchanged.
    if (newMin < m_limitMin) {
        newMin = m_limitMin;
        newMax = max + m_limitMin - min;
    } else if (newMax > m_limitMax) {
        newMin = min + m_limitMax - max;
        newMax = m_limitMax;
    }
    if (newMin < newMax && (newMin != min || newMax != max)) {
        SetHAxisRange(static_cast<int>(newMin), static_cast<int>(newMax));
        if (m_owner)
            m_owner->OnMagnifierRangeChange(static_cast<int>(newMin), static_cast<int>(newMax));
    }
    const long long dv = static_cast<long long>(a.GetVAxisValue()) - b.GetVAxisValue();
    const long long vMin = static_cast<long long>(curve->GetVAxisTitleMin()) + dv;
    const long long vMax = static_cast<long long>(curve->GetVAxisTitleMax()) + dv;
    // A vertical shift beyond these bounds is dropped whole, not shortened like the horizontal
    // one.
    if (vMin < vMax && vMin >= -8388608 && vMax <= 8388607)
        curve->SetVAxisTitleRange(static_cast<int>(vMin), static_cast<int>(vMax));
    InvalRect();
    UpdateWnd();
    op.last = point;
}

void CKXContainerMagnifier::OnMouseWheelEvent(unsigned, short delta, QPoint screenPoint) {
    const QPoint point = GetDrawWnd() ? GetDrawWnd()->mapFromGlobal(screenPoint) : screenPoint;
    CKXCurve* curve = GetCurveByPos(point);
    if (!curve || !curve->IsZoomEnabled())
        return;
    int min = 0;
    int max = 0;
    curve->GetVAxisTitleRange(min, max);
    int newMin = min;
    int newMax = max;
    // Qt counts 120 per wheel notch, so a delta of -240 gives -2 steps.
    m_handler->PreZoomCurve(curve, delta / 120, point, min, max, newMin, newMax);
    curve->SetVAxisTitleRange(newMin, newMax);
    InvalRect();
    UpdateWnd();
    // The new range goes first here, while PreZoomCurve takes the old one first.
    m_handler->ZoomCurve(curve, newMin, newMax, min, max);
}

void CKXContainerMagnifier::OnSizeEvent(unsigned type, int cx, int cy) {
    CKXContainer::OnSizeEvent(type, cx, cy);
    InvalRect();
}

void CKXContainerMagnifier::OnTimerEvent(unsigned) {}

} // namespace QEL::VY7::Curve
