/*
 * Keeps the window's selection pointers and the selected flags of the items in step. A setter
 * handles only its own kind, so ClearAllBut has to be called as well to keep the selection to a
 * single kind. The items are not owned here: Drop must be used when they are being destroyed,
 * since the other changes call Select on the old item.
 */
#include "curve/internal/CSelection.h"

#include "curve/CKXCurve.h"

namespace QEL::VY7::Curve {

using Element::CKXEvent;
using Element::CKXLabel;

bool CSelection::ClearAllBut(Kind keep) {
    // Taken before the pointers are reset; a cleared curve alone does not count.
    const bool clearedOther = (keep != KindEvent && m_event) || (keep != KindLabel && m_label);
    if (keep != KindCurve && m_curve) {
        m_curve->Select(0);
        m_curve = nullptr;
    }
    if (keep != KindEvent && m_event) {
        m_event->Select(0);
        m_event = nullptr;
        m_eventCurve = nullptr;
    }
    if (keep != KindLabel && m_label) {
        m_label->Select(0);
        m_label = nullptr;
    }
    return clearedOther;
}

CKXCurve* CSelection::SetCurve(CKXCurve* curve) {
    CKXCurve* previous = m_curve;
    // Selecting the same item again skips the unmarking, and the returned pointer then equals the
    // argument.
    if (previous && previous != curve)
        previous->Select(0);
    m_curve = curve;
    if (curve)
        curve->Select(1);
    return previous;
}

CKXEvent* CSelection::SetEvent(CKXCurve* curve, CKXEvent* event) {
    CKXEvent* previous = m_event;
    if (previous && previous != event)
        previous->Select(0);
    m_event = event;
    m_eventCurve = event ? curve : nullptr;
    if (event)
        event->Select(1);
    return previous;
}

CKXLabel* CSelection::SetLabel(CKXLabel* label) {
    CKXLabel* previous = m_label;
    if (previous && previous != label)
        previous->Select(0);
    m_label = label;
    if (label)
        label->Select(1);
    return previous;
}

void CSelection::Drop() {
    m_curve = nullptr;
    m_event = nullptr;
    m_eventCurve = nullptr;
    m_label = nullptr;
}

bool CSelection::Involves(const CKXCurve* curve) const {
    // The null test matters because an empty selection would otherwise match a null curve.
    return curve && (m_curve == curve || m_eventCurve == curve);
}

} // namespace QEL::VY7::Curve
