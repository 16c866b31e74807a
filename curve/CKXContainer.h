#pragma once
// A curve window's content: up to 64 curves (ids 0-63) sharing one time
// axis, drawn one below the other, with what belongs to the whole axis: time
// labels, sleep-stage runs, the element attribute table, event bindings,
// the selection and the handler.
//
// The container owns its curves. The host sets draw window, handler, mode,
// axis, title width, colours and attributes, adds curves, lays them out and
// feeds points, events, labels and stages. Its drawing layers, mouse
// gestures, tools, realtime sweep and auto-scroll live in internal parts;
// curves reach it only through CKXCurveHost. GUI thread only.

#include "curve/CBaseCurve.h"
#include "curve/CKXCurve.h"
#include "curve/CKXElementAttrs.h"
#include "curve/CKXHandler.h"
#include "curve/CKXLabel.h"
#include "curve/CKXStage.h"
#include "curve/curve_export.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace QEL::VY7::Curve {

class CAxisPainter;
class CContainerHost;
class CKXCurveHost;
class CCurveTable;
class CEventBindings;
class CGestureController;
class CGestureFeedback;
class CKXContainerMagnifier;
class CKXCurveStage;
class CLayerPainter;
class CSelection;
class CStageRuns;
class CSweepScroll;
class CToolGestures;

class CURVE_EXPORT CKXContainer : public CBaseCurve {
public:
    static constexpr int kMaxCurves = 64;
    enum Tools { None = 0, Magnifier = 1, Straightedge = 2, Callipers = 3 };

    using CKXLabel = Element::CKXLabel;
    using CKXStage = Element::CKXStage;
    using ElementAttr = Element::CKXElementAttrs::ElementAttr;
    using EventGroups = CKXCurve::EventGroups;

    CKXContainer();
    CKXContainer(const CKXContainer&) = delete;
    CKXContainer& operator=(const CKXContainer&) = delete;
    ~CKXContainer() override;

    // Renews the static layer when it is invalid and the composite layer, and
    // copies the composite layer over the draw rectangle of `dc`. On a
    // printer everything is drawn straight onto the page, with the print grid.
    void Draw(QPainter* dc) override;
    // Renews the composite layer (labels, events, tools, titles, refresh
    // line) and shows it; for changed events, labels or selection.
    void DrawDynamic();
    // Redraws title, scale and state of every visible curve and shows the title column.
    void DrawTitle();
    // What the window shows over `area`: the layers are renewed unless only
    // strips the window was given since the last paint are asked for.
    void PaintWindow(QPainter* dc, const QRect& area);
    // The picture the window shows (client coordinates).
    const QImage& GetWindowImage() const;
    // The content changed (points, stages, settings): the static layer is
    // renewed at the next paint, which is asked for.
    void InvalRect(const CKXRect* rect) override;
    void InvalRect() override;
    // Prints the draw rectangle on one page of the printer, fitted to the
    // page with its proportions kept; 1 when the page was printed.
    int PrintPage(QPrinter& printer);

    // Realtime sweep (timer 1) and auto-scroll (timer 2).
    void AdjustRefreshFrequency();
    void StartAutoScroll(int direction);
    // 0 when refused: a gesture is under way, or the step or period is not usable.
    int StartAutoScroll(int periodMs, int step);
    void StopAutoScroll();
    // Running period of a timer in ms, 0 when stopped.
    int GetTimerPeriod(unsigned id) const;
    int GetAutoScrollStep() const;
    virtual void OnTimerEvent(unsigned id);
    virtual void OnSizeEvent(unsigned type, int cx, int cy);
    // The millisecond clock of the sweep; tests and benchmarks give their own.
    void SetClock(std::function<std::uint32_t()> clock);
    std::uint32_t Now() const;
    // max(41, span / plot width) ms; 0 without a plot.
    static int RealtimePeriod(int spanMs, int plotWidthPx);
    // The auto-scroll step of a page (3/32 of it in whole seconds, at most 30 s).
    static int AutoScrollStep(int spanMs, int direction);

    // Mouse input from the window, client coordinates unless named screen.
    // Returns 1 when it set the cursor of the draw window.
    virtual int OnSetCursorEvent(QPoint point);
    virtual void OnLButtonDownEvent(unsigned flags, QPoint point);
    virtual void OnMouseMoveEvent(unsigned flags, QPoint point);
    virtual void OnLButtonUpEvent(unsigned flags, QPoint point);
    virtual void OnRButtonDownEvent(unsigned flags, QPoint point);
    virtual void OnRButtonUpEvent(unsigned flags, QPoint point);
    virtual void OnMouseLeaveEvent();
    virtual void OnMouseWheelEvent(unsigned flags, short delta, QPoint screenPoint);
    virtual void OnContextMenuEvent(QWidget* wnd, QPoint screenPoint);
    virtual void OnKillFocusEvent() {}
    virtual void OnSetFocusEvent() {}
    // From the drag window and the magnifier window.
    virtual void OnEndDragCurve();
    virtual void OnMagnifierHide();
    virtual void OnMagnifierRangeChange(int start, int end);

    int IsOperating() const;
    // The pending or running gesture kind (0 none, 1-8, 10-12).
    int GetOperationKind() const;
    int IsContextMenuAllowed() const;
    // Renders the draw rectangle and saves it by extension; 1 when written.
    int SaveImage(const std::filesystem::path& path);

    // Curves
    int GetIdleID() const;
    // Null for an unknown type, an id of 64 or more, or an id in use.
    CKXCurve* AddCurve(unsigned id, CKXCurve::CurveTypes type, int visible);
    void RemoveCurve(unsigned id);
    void HideCurve(unsigned id);
    void ShowCurve(unsigned id, unsigned placeId);
    // Puts curve `id` directly below `targetId`; the handler hears of it first.
    void MoveCurve(unsigned id, unsigned targetId);
    CKXCurve* GetCurveByID(unsigned id) const;
    CKXCurve* FirstVisibleCurve() const;
    // Takes a curve made elsewhere (a clone) and adds it last; a curve whose id
    // is taken is dropped.
    void AdoptCurve(std::unique_ptr<CKXCurve> curve);
    CKXCurve* const* GetAllCurves(int& count) const;
    int GetCurveCount() const;
    int GetTopCurveID() const;
    int GetBottomCurveID() const;
    int GetAverageCurveHeight() const;
    int HasPoints() const;
    int GetHAxisDataMin() const;
    int GetHAxisDataMax() const;
    int GetHAxisDataMinMax() const;
    int GetHAxisDataMaxMin() const;
    void GetHAxisDataMaxExtreme(int& low, int& high) const;
    void RemoveAllPoints();
    virtual void ShrinkPoints(int ms, int capacity);
    virtual void ReleaseExcessMemory();
    virtual void Clone(CKXContainer& target);

    // Layout (below the time axis band when the time is drawn).
    void HypodispersionCurves();
    void RecalculateCurves();

    // Shared settings: the container's value, then every curve's.
    void Mark() override;
    void Reset() override;
    void SetDrawWnd(QWidget* wnd) override;
    void SetListenerWnd(QObject* listener) override;
    // Null selects the built-in handler.
    void SetHandler(CKXHandler* handler) override;
    void SetDrawRect(const CKXRect* rect) override;
    void SetDrawMode(Modes mode) override;
    void SetTitleWidth(int width) override;
    void SetTitleColor(COLORREF colour) override;
    void SetHAxisBase(double oleDate) override;
    void SetHAxisRange(int min, int max) override;
    void SetHAxisMin(int min) override;
    void SetHAxisMax(int max) override;
    void SetRefreshLine(int ms) override;

    // Labels, kept sorted by time (equal times in insertion order).
    CKXLabel* AddLabel(int time, unsigned type, unsigned id);
    void RemoveLabel(unsigned id);
    const std::list<CKXLabel>& GetLabels() const { return m_labels; }

    // Stages over [start, end); (0, INT_MAX, -1) clears them.
    void AddOrUpdateStage(int start, int end, int type);
    const std::vector<CKXStage>& GetStages() const;

    // Element attributes: 1 when the type addresses a record (category 1-16, item 1-255).
    int SetElementAttr(unsigned type, COLORREF colour, const std::string& name);
    int SetElementColor(unsigned type, COLORREF colour);
    int SetElementName(unsigned type, const std::string& name);
    const ElementAttr& GetElementAttr(unsigned type) const;

    // Event bindings: the first id is the main curve that holds the events.
    int BindCurveEvent(EventGroups group, const unsigned* ids, int count);
    int UnbindCurveEvent(EventGroups group, unsigned id, int all);

    // Switches
    void EnableTitle(int e) { m_enableTitle = e; }
    int IsTitleEnabled() const { return m_enableTitle; }
    void EnableLabel(int e) { m_enableLabel = e; }
    int IsLabelEnabled() const { return m_enableLabel; }
    void EnableTooltip(int e) { m_enableTooltip = e; }
    int IsTooltipEnabled() const { return m_enableTooltip; }
    void EnableTrackLine(int e) { m_enableTrackLine = e; }
    int IsTrackLineEnabled() const { return m_enableTrackLine; }
    void EnableRefreshLine(int e) { m_enableRefreshLine = e; }
    int IsRefreshLineEnabled() const { return m_enableRefreshLine; }
    void EnableEvent(int e) { m_enableEvent = e; }
    // Always 0 in realtime mode.
    int IsEventEnabled() const { return m_drawMode == Realtime ? 0 : m_enableEvent; }
    void EnableMoveCurve(int e) { m_enableMoveCurve = e; }
    int IsMoveCurveEnabled() const { return m_enableMoveCurve; }
    void EnableDrawBackground(int e);
    int IsDrawBackgroundEnabled() const { return m_enableDrawBackground; }
    void EnableDrawStage(int e);
    int IsDrawStageEnabled() const { return m_enableDrawStage; }
    // The time axis takes a band of its own above the first curve.
    void EnableDrawTime(int e);
    int IsDrawTimeEnabled() const { return m_enableDrawTime; }
    void Freeze() { m_frozen = 1; }
    void Unfreeze() { m_frozen = 0; }
    int IsFrozen() const { return m_frozen; }

    // Other accessors
    virtual void SetBackgroundColor(COLORREF colour);
    virtual COLORREF GetBackgroundColor() const;
    void SetRefreshLineColorAndWidth(COLORREF colour, int width);
    COLORREF GetRefreshLineColor() const { return m_refreshLineColor; }
    int GetRefreshLineWidth() const { return m_refreshLineWidth; }
    void SetTrackLineColor(COLORREF colour);
    COLORREF GetTrackLineColor() const { return m_trackLineColor; }
    // Leaving a tool whose drawing is shown clears it.
    void SetTool(Tools tool);
    Tools GetTool() const;
    CKXCurve* GetToolCurve() const;
    // 1000 ms on pages below one minute, else 10000 ms.
    int GetStraightedgeRange(CKXCurve* curve) const;
    // The straightedge's length in pixels on the curve.
    int GetStraightedgeLength(CKXCurve* curve) const;
    const Element::CKXPoint& GetStraightedgeAnchor() const;
    int GetStraightedgeHeight() const;
    const std::string& GetCallipersText() const;
    void GetMagnifierRange(int& start, int& end) const;
    // The magnifier's content, null before the first magnifier selection.
    CKXContainerMagnifier* GetMagnifier() const;
    int IsMagnifierVisible() const;
    QWidget* GetDragWindow() const;
    int GetDeviation() const;
    // 0 not running, 1 forward, -1 backward.
    int GetAutoScrollState() const;
    std::uint32_t GetAxisChangeTick() const;
    CKXCurve* GetSelectedCurve() const;
    Element::CKXEvent* GetSelectedEvent() const;
    CKXCurve* GetSelectedEventCurve() const;
    CKXLabel* GetSelectedLabel() const;

    // Selection; each returns the previous selection of its kind.
    CKXCurve* SelectCurve(CKXCurve* curve);
    // Selects the event of the curve (null, null clears it).
    Element::CKXEvent* SelectEvent(CKXCurve* curve, Element::CKXEvent* event);
    Element::CKXEvent* SelectEventByID(unsigned id);
    CKXLabel* SelectLabel(CKXLabel* label);
    CKXLabel* SelectLabelByID(unsigned id);

    // Hit tests
    CKXCurve* GetCurveByPos(QPoint point) const;
    // The waveform, discrete or heart-beat curve nearest to the point.
    CKXCurve* GetNearestCurve(QPoint point) const;
    // Clears curve, event and label selection and redraws what shows it.
    void ClearSelection();

    // Drawing pieces
    virtual void DrawBackground(QPainter* dc);
    virtual void DrawRefreshLine(QPainter* dc);
    virtual void DrawLabel(QPainter* dc, CKXLabel* label);
    virtual void DrawLabel(QPainter* dc);
    virtual void DrawStage(QPainter* dc);
    virtual void DrawWatermark(QPainter* dc);
    virtual void DrawStageCurve(QPainter* dc, CKXCurveStage* stageCurve);
    // Fonts by the draw height, then every curve's.
    virtual void AdjustSize();

    // The grid step in seconds of a screen page of `spanMs`; 0 when no grid.
    static int GridStepSeconds(int spanMs);
    // Top of the curve rows: below the time axis band when the time is drawn.
    int PlotTop() const;
    // One sweep strip [x1, x2): the sweep's own step, and a review controller's redraw of
    // a page's newly loaded tail.
    virtual void DrawRealtime(int x1, int x2);

protected:
    void DrawStatic(QPainter* dc);
    void DrawDynamic(QPainter* dc);
    void DrawDynamic(const CKXRect* rect);
    virtual void DrawAutoScroll(int step);
    virtual void DrawAutoScrollCurve(int step);
    void StopAutoScroll(int byEnd);

    CKXCurve* IsPointOnTitleTop(QPoint point) const;
    CKXLabel* IsPointOnLabel(QPoint point);
    CKXLabel* IsPointOnLabelText(QPoint point);
    void GetAnimationRect(CKXRect* rect, QPoint point);
    void DrawAnimation(QPoint point);
    void DrawStraightedge(QPainter* dc, int x, int y, CKXCurve* curve);
    void DrawMagnifierRgn(QPainter* dc, CKXCurve* curve);
    void ShowMagnifier(CKXCurve* curve, int start, int end);
    void HideMagnifier();
    void GetCallipersTipRect(QPoint point);
    void BeginDragCurve(CKXCurve* curve, const QImage& picture);

    void RecalculateCurves(int first, int last, int top, int bottom);
    CKXLabel* AddLabel(const CKXLabel& label);
    void RemoveLabel(CKXLabel* label);

    // The mouse state machine, for windows that add gestures of their own.
    CGestureController& Gestures() const { return *m_gestures; }
    void OnDrawingChanged() override;

private:
    friend class CAxisPainter;
    friend class CContainerHost;
    friend class CGestureController;
    friend class CGestureFeedback;
    friend class CKXCurveHost;
    friend class CLayerPainter;
    friend class CSweepScroll;
    friend class CToolGestures;

    // Gives a curve made for this window the shared settings and files it.
    CKXCurve* Install(std::unique_ptr<CKXCurve> curve);
    const std::vector<CKXCurve*>& Order() const;
    void RemoveCurveEvent(CKXCurve* curve, Element::CKXEvent* event);

    // What the curves see of this window; made first, so that it outlives them.
    std::unique_ptr<CContainerHost> m_curveHost;
    std::unique_ptr<CCurveTable> m_curves;
    COLORREF m_backgroundColor = 0x00FFFFFF;

    COLORREF m_refreshLineColor = 0x002B1EA0;
    int m_refreshLineWidth = 4;
    COLORREF m_trackLineColor = 0;

    CKXHandler m_builtInHandler;
    int m_rotatingCounter = 0;

    std::list<CKXLabel> m_labels;

    int m_enableTitle = 1;
    int m_enableLabel = 1;
    int m_enableTooltip = 1;
    int m_enableTrackLine = 1;
    int m_enableRefreshLine = 1;
    int m_enableMoveCurve = 1;
    int m_enableEvent = 1;
    int m_enableDrawTime = 0;
    int m_frozen = 0;
    int m_enableDrawBackground = 1;
    int m_enableDrawStage = 1;

    Element::CKXElementAttrs m_attrs;
    std::unique_ptr<CEventBindings> m_bindings;

    std::unique_ptr<CStageRuns> m_stages;
    std::unique_ptr<CSelection> m_selection;
    std::unique_ptr<CAxisPainter> m_axis;
    std::unique_ptr<CLayerPainter> m_layers;
    std::unique_ptr<CSweepScroll> m_sweep;
    std::unique_ptr<CGestureController> m_gestures;
    std::unique_ptr<CGestureFeedback> m_feedback;
    std::unique_ptr<CToolGestures> m_tools;
};

} // namespace QEL::VY7::Curve
