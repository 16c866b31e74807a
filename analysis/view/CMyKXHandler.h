#pragma once
// The one curve handler of the signal view: turns the curve library's
// callbacks into stored edits (through CEventEdits and CMarkerCommands),
// notices to the panes, context menus (built as data, shown by the host),
// tooltips, wheel zoom stored in ChannelInfoTable and measuring texts. Its
// answer to an edit decides whether the curve keeps it, so it is the
// answer of the stored write. It also keeps the selection the view's
// commands read.

#include "analysis/view/CEventEdits.h"
#include "analysis/view/CMarkerCommands.h"
#include "analysis/view/CViewNotices.h"
#include "analysis/view/analysisview_export.h"

#include "curve/CKXHandler.h"

#include <string>
#include <vector>

namespace QEL::VY7::Curve {
class CKXCurve;
}
namespace QEL::VY7::Curve::Element {
class CKXEvent;
class CKXLabel;
} // namespace QEL::VY7::Curve::Element

namespace QEL::VY7::Analysis::View {

// A context menu as data: items with their command, separators, submenus.
struct ViewMenuItem {
    std::string text;
    int command = 0;
    bool separator = false;
    std::vector<ViewMenuItem> submenu;
};
struct ViewMenu {
    std::vector<ViewMenuItem> items;
    // True when the menu belongs to the view even without a curve.
    bool toView = true;
};

// What the handler needs of the window around it.
class CIViewHandlerHost {
public:
    virtual ~CIViewHandlerHost() = default;
    // UWM_CURVE_REMOVED to the view; its answer (non-zero lets the library go on).
    virtual int CurveRemoved(unsigned curveId, int showFlag) = 0;
    // UWM_WHEEL_SCROLL to the view.
    virtual void WheelScroll(int notches) = 0;
    virtual bool IsAutoTurning() const = 0;
    virtual int PositionSeconds() const = 0;
    // Shows the menu at the screen point; the chosen command reaches the view.
    virtual void ShowMenu(const ViewMenu& menu, QPoint screenPoint) = 0;
};

class ANALYSISVIEW_EXPORT CMyKXHandler : public Curve::CKXHandler {
public:
    static constexpr int kCmdAddWave = 3025;
    static constexpr int kCmdDeleteWave = 3026;
    static constexpr int kCmdDeleteEvent = 1975;
    static constexpr int kCmdDeleteMarker = 3023;
    static constexpr int kCmdUserMarker = 2885;

    // `sources.curveWave` maps curve ids to channel codes; `badDataDisplay`
    // is read by the edits. Not owned; both outlive the handler.
    CMyKXHandler(const EditSources& sources, CIViewHandlerHost& host);
    ~CMyKXHandler() override;

    int RemoveCurve(void* curve, int remove) override;
    void SelectCurve(void* curve) override;
    void SelectEvent(void* curve, void* event) override;
    void SelectLabel(void* label) override;
    void RefreshLineChange(void* window, int oldTime, int newTime) override;
    void MouseWheelOnCurve(void* curve, QPoint point, int notches) override;
    int EventChange(void* curve, void* event, void* previous) override;
    int LabelChange(void* window, void* label, void* previous) override;
    int AddTag(void* curve, int fromTime, int toTime, int lowerValue, int upperValue) override;
    void PreZoomCurve(void* curve, int notches, QPoint point, int vMin, int vMax, int& newMin,
                      int& newMax) override;
    void ZoomCurve(void* curve, int newMin, int newMax, int oldMin, int oldMax) override;
    void ToolTip(void* subject, int kind, void* curve, QPoint point, QPoint& tipPosition,
                 std::string& text) override;
    void ContextMenuOnCurve(void* curve, QPoint point, int flags) override;
    void ContextMenuOnEvent(void* curve, void* event, QPoint point) override;
    void ContextMenuOnLabel(void* window, void* label, QPoint point) override;
    void ContextMenuOnTag(void* curve, void* tag, QPoint point) override;
    void StraightedgeHeight(void* curve, int& height) override;
    void Callipers(void* curve, int startTime, int startValue, int currentTime, int currentValue,
                   std::string& text) override;
    void Magnifier(void* sourceCurve, void* magnifierCurve, int fromTime, int toTime) override;

    // The menus as the callbacks build them.
    ViewMenu CurveMenu(Curve::CKXCurve* curve, bool inTitle) const;
    ViewMenu MarkerMenu() const;
    ViewMenu EventMenu(Curve::CKXCurve* curve, Curve::Element::CKXEvent* event) const;
    ViewMenu LabelMenu(Curve::Element::CKXLabel* label) const;
    // The tooltip text of an event (start, length, SpO2 figures, type name).
    std::string EventTipText(Curve::CKXCurve* curve, Curve::Element::CKXEvent* event) const;
    // "Initial: i, Lowest: l, Desaturation: d" of an SpO2 event's Detail, empty without one.
    std::string GetSpo2DetailText(unsigned eventId) const;

    // Selection state the view's commands read.
    Curve::CKXCurve* CurrentCurve() const { return m_pCurCurve; }
    Curve::Element::CKXEvent* SelectedEvent() const { return m_pSelEvent; }
    Curve::Element::CKXLabel* SelectedLabel() const { return m_pSelLabel; }
    int MarkerTime() const { return m_nMarkerTime; }
    bool NewMarker() const { return m_bNewMarker != 0; }
    int SelectedEventId() const { return m_nSelEventID; }
    int SelectedEventType() const { return m_nSelEventType; }
    // Forgets an element the view deleted; ForgetAll also the current curve
    // (after the curves were rebuilt).
    void ForgetEvent();
    void ForgetLabel();
    void ForgetAll();

    CEventEdits& Events() { return m_events; }
    CMarkerCommands& Markers() { return m_markers; }

private:
    int ChannelOf(const Curve::CKXCurve* curve) const;
    void Send(NoticeTarget target, Win32::UINT message, long long wParam, long long lParam);
    void AppendMarkerItems(std::vector<ViewMenuItem>& items, int markerType) const;
    bool ReadChannelRow(std::string_view column, int value, ChannelInfoRow& row) const;

    EditSources m_sources;
    CIViewHandlerHost& m_host;
    CEventEdits m_events;
    CMarkerCommands m_markers;
    Curve::CKXCurve* m_pCurCurve = nullptr;
    Curve::Element::CKXEvent* m_pSelEvent = nullptr;
    Curve::Element::CKXLabel* m_pSelLabel = nullptr;
    int m_nMarkerTime = 0;
    int m_bNewMarker = 1;
    int m_nSelEventID = -1;
    int m_nSelEventType = 0;
    bool m_magnifierCallipersSet = false;
};

} // namespace QEL::VY7::Analysis::View
