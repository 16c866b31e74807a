#pragma once
// The callback interface through which a curve window reports user actions
// and asks the host for decisions and data. Every operation has a default;
// hosts derive and override what they need. The host owns its handler, which
// must outlive every window and curve that refers to it. Called on the GUI
// thread only.
//
// Curves are passed as `CKXCurve*`, windows as `CKXContainer*`, events as
// `CKXEvent*`, labels as `CKXLabel*`, tags as `CKXTag*`, all as void*.
// Results named "accept" keep a change when nonzero and undo it when 0.

#include "curve/curve_export.h"

#include <QPoint>

#include <string>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXHandler {
public:
    CKXHandler() = default;
    CKXHandler(const CKXHandler&) = default;
    CKXHandler& operator=(const CKXHandler&) = default;
    virtual ~CKXHandler();

    // remove: 1 the curve will be removed, 0 it will only be hidden.
    virtual int RemoveCurve(void* curve, int remove);
    virtual void MoveCurve(unsigned id, unsigned targetId);
    virtual void SelectCurve(void* curve);
    virtual void SelectEvent(void* curve, void* event);
    virtual void SelectLabel(void* label);
    virtual void RefreshLineChange(void* window, int oldTime, int newTime);
    virtual void MouseWheelOnCurve(void* curve, QPoint point, int notches);
    // previous is null for an event just drawn. Default refuses.
    virtual int EventChange(void* curve, void* event, void* previous);
    virtual void EventChanging(void* curve, void* event, void* previous);
    virtual int LabelChange(void* window, void* label, void* previous);
    virtual int AddTag(void* curve, int fromTime, int toTime, int lowerValue, int upperValue);
    // Default: wheel zoom of the vertical range (see the implementation).
    virtual void PreZoomCurve(void* curve, int notches, QPoint point, int vMin, int vMax, int& newMin,
                              int& newMax);
    virtual void ZoomCurve(void* curve, int newMin, int newMax, int oldMin, int oldMax);
    // kind 1: subject is a curve; 2: an event, and `curve` is its curve.
    virtual void ToolTip(void* subject, int kind, void* curve, QPoint point, QPoint& tipPosition,
                         std::string& text);
    virtual void ContextMenuOnCurve(void* curve, QPoint point, int flags);
    virtual void ContextMenuOnEvent(void* curve, void* event, QPoint point);
    virtual void ContextMenuOnLabel(void* window, void* label, QPoint point);
    virtual void ContextMenuOnTag(void* curve, void* tag, QPoint point);
    virtual void AutoScroll(void* window, int newMin, int newMax);
    virtual void AutoScrollStop(void* window, int direction, int reason);
    virtual int AutoScrollRequireData(void* window, int direction, int& positionMs);
    virtual void RefreshLineReachEnd(void* window);
    // Default: the curve's whole V range.
    virtual void StraightedgeHeight(void* curve, int& height);
    // Default: "<main title> h:<dt>, v:<dv>".
    virtual void Callipers(void* curve, int startTime, int startValue, int currentTime, int currentValue,
                           std::string& text);
    // Default: the magnifier curve gets a copy of the source's points in range.
    virtual void Magnifier(void* sourceCurve, void* magnifierCurve, int fromTime, int toTime);
};

} // namespace QEL::VY7::Curve
