/*
 * Both classes translate window callbacks into calls on one shared CHistoryCurveBar, which must be
 * non-null because the methods use it unchecked. The signal handler extends the base behaviour and
 * remembers the curve of the latest context menu, while the stage handler switches much of the
 * interaction off with empty overrides.
 */
#pragma once
// The callbacks of the history pane's two curve windows: the signal window
// (CHistoryCurveHandler: properties, forwarded event and marker changes,
// wheel paging, channel zoom, the curve menu) and the hypnogram
// (CHistoryStageHandler: the window marker, time fields after a move).

#include "acquisition/frame/acquisitionframe_export.h"
#include "suitecommon/review/CHisCurveHandler.h"
#include "suitecommon/review/CHisStageHandler.h"

namespace QEL::DAq::Frame {

// A forward declaration is enough for the pointers here, and the pane's header includes this one,
// so including it back would make a cycle.
class CHistoryCurveBar;

class ACQUISITIONFRAME_EXPORT CHistoryCurveHandler : public QEL::VY7::Common::CHisCurveHandler {
public:
    explicit CHistoryCurveHandler(CHistoryCurveBar* pane);

    int RemoveCurve(void* curve, int remove) override;
    void SelectCurve(void* curve) override;
    void SelectEvent(void* curve, void* event) override;
    void SelectLabel(void* label) override;
    void MouseWheelOnCurve(void* curve, QPoint point, int notches) override;
    int EventChange(void* curve, void* event, void* previous) override;
    int LabelChange(void* window, void* label, void* previous) override;
    void PreZoomCurve(void* curve, int notches, QPoint point, int vMin, int vMax, int& newMin,
                      int& newMax) override;
    void ContextMenuOnCurve(void* curve, QPoint point, int flags) override;
    void ContextMenuOnEvent(void* curve, void* event, QPoint point) override;
    void ContextMenuOnLabel(void* window, void* label, QPoint point) override;
    // The empty body keeps a tag click from opening a menu.
    void ContextMenuOnTag(void*, void*, QPoint) override {}
    void AutoScroll(void* window, int newMin, int newMax) override;
    void AutoScrollStop(void* window, int direction, int reason) override;
    int AutoScrollRequireData(void* window, int direction, int& positionMs) override;
    void RefreshLineReachEnd(void*) override {}

    // The curve last given to a curve or event context menu; null before the first one or when
    // that menu had no curve. It is not cleared when the menu closes.
    QEL::VY7::Curve::CKXCurve* GetContextCurve() const { return m_contextCurve; }

private:
    // Not owned: the pane holds this handler as a member.
    CHistoryCurveBar* m_pane;
    QEL::VY7::Curve::CKXCurve* m_contextCurve = nullptr;
};

class ACQUISITIONFRAME_EXPORT CHistoryStageHandler : public QEL::VY7::Common::CHisStageHandler {
public:
    explicit CHistoryStageHandler(CHistoryCurveBar* pane);

    int RemoveCurve(void*, int) override { return 0; }
    void SelectCurve(void*) override {}
    int EventChange(void* window, void* marker, void* previous) override;
    // Hands the old range back as the new one, so the wheel cannot zoom the hypnogram.
    void PreZoomCurve(void*, int, QPoint, int vMin, int vMax, int& newMin, int& newMax) override {
        newMin = vMin;
        newMax = vMax;
    }
    void ZoomCurve(void*, int, int, int, int) override {}
    // Clears the text so that no tooltip content is left from the caller.
    void ToolTip(void*, int, void*, QPoint, QPoint&, std::string& text) override { text.clear(); }
    void ContextMenuOnCurve(void*, QPoint, int) override {}
    void ContextMenuOnEvent(void*, void*, QPoint) override {}
    void ContextMenuOnLabel(void*, void*, QPoint) override {}
    void ContextMenuOnTag(void*, void*, QPoint) override {}
    void AutoScroll(void* window, int newMin, int newMax) override;
    int AutoScrollRequireData(void* window, int direction, int& positionMs) override;
    void RefreshLineReachEnd(void*) override {}

private:
    CHistoryCurveBar* m_pane;
};

} // namespace QEL::DAq::Frame
