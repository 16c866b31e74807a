#pragma once
// Internal: the selection of a curve window: at most one of a curve, an event
// (with the curve that holds it) or a label. Selecting one kind clears the
// others in one step; the selected flags of the items follow.

#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "curve/curve_export.h"

namespace QEL::VY7::Curve {

class CKXCurve;

class CURVE_EXPORT CSelection {
public:
    enum Kind { KindNone, KindCurve, KindEvent, KindLabel };

    CKXCurve* Curve() const { return m_curve; }
    Element::CKXEvent* Event() const { return m_event; }
    CKXCurve* EventCurve() const { return m_eventCurve; }
    Element::CKXLabel* Label() const { return m_label; }

    // Unmarks and forgets the selection of every kind but `keep`; true when an
    // event or a label selection was cleared.
    bool ClearAllBut(Kind keep);
    // Each marks the new item, unmarks the previous one of its kind and
    // returns that previous one.
    CKXCurve* SetCurve(CKXCurve* curve);
    Element::CKXEvent* SetEvent(CKXCurve* curve, Element::CKXEvent* event);
    Element::CKXLabel* SetLabel(Element::CKXLabel* label);
    // Forgets without touching the items (they are going away).
    void Drop();
    // True when something selected is or lies on the curve.
    bool Involves(const CKXCurve* curve) const;

private:
    CKXCurve* m_curve = nullptr;
    Element::CKXEvent* m_event = nullptr;
    CKXCurve* m_eventCurve = nullptr;
    Element::CKXLabel* m_label = nullptr;
};

} // namespace QEL::VY7::Curve
