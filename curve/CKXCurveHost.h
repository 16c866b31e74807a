#pragma once
// What a curve needs of the window that holds it: the element attributes its
// events are drawn with, other curves by id (event bindings), the sweep and
// auto-scroll state it draws with, the window's event selection, the stage
// runs of the hypnogram, and requests to redraw. CKXContainer is the one
// implementation; curves see the window only through this. GUI thread only.

#include "curve/CKXColor.h"
#include "curve/CKXElementAttrs.h"
#include "curve/CKXEvent.h"
#include "curve/curve_export.h"

class QPainter;

namespace QEL::VY7::Curve {

class CKXContainer;
class CKXCurve;
class CKXCurveStage;

class CURVE_EXPORT CKXCurveHost {
public:
    // Data: points or beat tags; Look: anything else the curve draws with.
    enum class Change { Data, Look };

    // The host behind a curve window; null for null.
    static CKXCurveHost* Of(CKXContainer* window);

    virtual const Element::CKXElementAttrs::ElementAttr& ElementAttrOf(unsigned type) const = 0;
    // The window's curve with that id, null when none.
    virtual CKXCurve* CurveOf(unsigned id) const = 0;
    // The realtime sweep's deviation (ms) and the auto-scroll direction (0 when not running).
    virtual int SweepDeviation() const = 0;
    virtual int AutoScrollDirection() const = 0;
    virtual COLORREF PlotBackground() const = 0;

    // The window's selected event when it lies on that curve, else null.
    virtual Element::CKXEvent* SelectedEventOn(const CKXCurve* curve) const = 0;
    virtual void ShowEventSelected(CKXCurve* curve, Element::CKXEvent* event) = 0;
    // The event or curve is about to go: nothing of the window may keep pointing at it.
    virtual void ForgetEvent(const Element::CKXEvent* event) = 0;
    virtual void ForgetCurve(const CKXCurve* curve) = 0;

    // Draws the stage runs of the window as the hypnogram of that curve.
    virtual void DrawHypnogram(QPainter* dc, CKXCurveStage* curve) = 0;
    // What the curve draws changed; the window renews what shows it.
    virtual void CurveChanged(const CKXCurve* curve, Change change) = 0;

protected:
    ~CKXCurveHost() = default;
};

} // namespace QEL::VY7::Curve
