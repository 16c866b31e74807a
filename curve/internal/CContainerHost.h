/*
 * Gives curves a narrow interface to their window. The object holds nothing but a reference to
 * that window, so its answers follow the window's current state.
 */
#pragma once
// Internal: what the curves of a window see of it (CKXCurveHost), answered
// from the window's attributes, curves, sweep, selection and layers.

#include "curve/CKXCurveHost.h"
#include "curve/curve_export.h"

namespace QEL::VY7::Curve {

class CURVE_EXPORT CContainerHost : public CKXCurveHost {
public:
    explicit CContainerHost(CKXContainer& window) : m_window(window) {}
    virtual ~CContainerHost() = default;
    CContainerHost(const CContainerHost&) = delete;
    CContainerHost& operator=(const CContainerHost&) = delete;

    const Element::CKXElementAttrs::ElementAttr& ElementAttrOf(unsigned type) const override;
    CKXCurve* CurveOf(unsigned id) const override;
    int SweepDeviation() const override;
    int AutoScrollDirection() const override;
    COLORREF PlotBackground() const override;
    Element::CKXEvent* SelectedEventOn(const CKXCurve* curve) const override;
    void ShowEventSelected(CKXCurve* curve, Element::CKXEvent* event) override;
    void ForgetEvent(const Element::CKXEvent* event) override;
    void ForgetCurve(const CKXCurve* curve) override;
    void DrawHypnogram(QPainter* dc, CKXCurveStage* curve) override;
    void CurveChanged(const CKXCurve* curve, Change change) override;

private:
    // Not owned. The window holds this host in turn, so the reference stays good as long as curves
    // drop the host when their window goes.
    CKXContainer& m_window;
};

} // namespace QEL::VY7::Curve
