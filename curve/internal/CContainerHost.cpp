/*
 * Answers what curves ask about their window and passes their changes back to it, reading the
 * window's parts directly and keeping no copies. A curve finds its host through Of; the Forget
 * methods clear a selection that refers to a curve or event and tell the gesture helpers to let go
 * of it.
 */
#include "curve/internal/CContainerHost.h"

#include "curve/CKXContainer.h"
#include "curve/internal/CGestureController.h"
#include "curve/internal/CLayerPainter.h"
#include "curve/internal/CSelection.h"
#include "curve/internal/CSweepScroll.h"
#include "curve/internal/CToolGestures.h"

namespace QEL::VY7::Curve {

using Element::CKXEvent;

// The window keeps ownership, so the pointer must not outlive it.
CKXCurveHost* CKXCurveHost::Of(CKXContainer* window) {
    return window ? window->m_curveHost.get() : nullptr;
}

const Element::CKXElementAttrs::ElementAttr& CContainerHost::ElementAttrOf(unsigned type) const {
    return m_window.m_attrs.Get(type);
}

CKXCurve* CContainerHost::CurveOf(unsigned id) const {
    return m_window.GetCurveByID(id);
}

int CContainerHost::SweepDeviation() const {
    return m_window.m_sweep ? m_window.m_sweep->Deviation() : 0;
}

int CContainerHost::AutoScrollDirection() const {
    return m_window.m_sweep ? m_window.m_sweep->AutoScrollState() : 0;
}

COLORREF CContainerHost::PlotBackground() const {
    return m_window.m_backgroundColor;
}

CKXEvent* CContainerHost::SelectedEventOn(const CKXCurve* curve) const {
    // An event selected on another curve yields null.
    const CSelection& selection = *m_window.m_selection;
    return selection.EventCurve() == curve ? selection.Event() : nullptr;
}

void CContainerHost::ShowEventSelected(CKXCurve* curve, CKXEvent* event) {
    m_window.SelectEvent(curve, event);
}

void CContainerHost::ForgetEvent(const CKXEvent* event) {
    // The pointers are compared and the event is not read. Null is ruled out first, as it would
    // otherwise match a selection without an event.
    if (event && m_window.m_selection->Event() == event)
        m_window.ClearSelection();
    m_window.m_gestures->ForgetEvent(event);
}

void CContainerHost::ForgetCurve(const CKXCurve* curve) {
    if (m_window.m_selection->Involves(curve))
        m_window.ClearSelection();
    m_window.m_tools->Forget(curve);
    m_window.m_gestures->Forget(curve);
    // The static layer may still show the curve and has to be rebuilt without it.
    m_window.m_layers->InvalidateStatic();
}

void CContainerHost::DrawHypnogram(QPainter* dc, CKXCurveStage* curve) {
    m_window.DrawStageCurve(dc, curve);
}

void CContainerHost::CurveChanged(const CKXCurve*, Change change) {
    // In the sweep the static layer holds no curve line, so new points leave it as it is.
    if (change == Change::Look || m_window.m_drawMode == CBaseCurve::History)
        m_window.m_layers->InvalidateStatic();
}

} // namespace QEL::VY7::Curve
