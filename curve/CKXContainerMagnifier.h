#pragma once
// The content of the magnifier window: a copy of one curve over a small
// range that the user pans with the left button (within the limit of the
// source curve's range) and zooms with the wheel. Reports every accepted pan
// to the container that opened it. GUI thread only.

#include "curve/CKXContainer.h"
#include "curve/curve_export.h"

#include <climits>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXContainerMagnifier : public CKXContainer {
public:
    CKXContainerMagnifier();

    // The container that opened the magnifier; not owned.
    void SetContainer(CKXContainer* owner) { m_owner = owner; }
    CKXContainer* GetContainer() const { return m_owner; }
    void SetHAxisLimit(int min, int max);
    void GetHAxisLimit(int& min, int& max) const;

    void OnLButtonDownEvent(unsigned flags, QPoint point) override;
    void OnMouseMoveEvent(unsigned flags, QPoint point) override;
    void OnMouseWheelEvent(unsigned flags, short delta, QPoint screenPoint) override;
    void OnSizeEvent(unsigned type, int cx, int cy) override;
    void OnTimerEvent(unsigned id) override;
    void OnKillFocusEvent() override {}
    void OnSetFocusEvent() override {}

private:
    CKXContainer* m_owner = nullptr;
    int m_limitMin = INT_MIN;
    int m_limitMax = INT_MAX;
};

} // namespace QEL::VY7::Curve
