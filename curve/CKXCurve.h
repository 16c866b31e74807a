#pragma once
// One waveform curve of a curve window: a row with a title column at the left
// and a plot area to its right, its points, three event lists and the
// mapping between values and pixels. Base of the special curves.
//
// Created by CKXContainer::AddCurve (ids 0-63), which owns it. The curve
// reaches its window only through the narrow CKXCurveHost. Setters store
// their value and tell the window that the curve's picture is stale; the
// caller decides when to paint. GUI thread only.

#include "curve/CBaseCurve.h"
#include "curve/CKXEvent.h"
#include "curve/CKXPoint.h"
#include "curve/curve_export.h"

#include <QFont>

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Curve {

class CKXContainer;
class CKXCurveHost;
class CCurveTextMeasures;

class CURVE_EXPORT CKXCurve : public CBaseCurve {
public:
    enum CurveTypes {
        TypeWaveform = 0,
        TypeDiscrete = 1,
        TypeHeart = 2,
        TypeStage = 3,
        TypeBar = 4,
        TypeGroup = 5
    };
    enum EventGroups { EventGroup0 = 0, EventGroup1 = 1, EventGroup2 = 2 };
    static constexpr int kEventGroupCount = 3;

    // Clone flags: leave out points, events, the selected flag.
    static constexpr unsigned kCloneNoPoints = 1;
    static constexpr unsigned kCloneNoEvents = 2;
    static constexpr unsigned kCloneNoSelection = 4;

    using CKXPoint = Element::CKXPoint;
    using CKXEvent = Element::CKXEvent;
    using EventList = std::list<CKXEvent>;
    using Binding = std::vector<unsigned>; // element 0 the count n, then n curve ids

    CKXCurve(unsigned id, CKXContainer* window);
    CKXCurve(const CKXCurve&) = delete;
    CKXCurve& operator=(const CKXCurve&) = delete;
    ~CKXCurve() override;

    // Whole curve at once: background, line, events (history), title, scale, state.
    void Draw(QPainter* dc) override;
    void Mark() override;
    void Reset() override;
    void SetTitleWidth(int width) override;

    virtual void DrawTime(QPainter* dc);
    virtual void DrawTitle(QPainter* dc);
    virtual void DrawState(QPainter* dc);
    virtual void DrawScale(QPainter* dc);
    virtual void DrawBackground(QPainter* dc);
    virtual void DrawCurve(QPainter* dc, std::vector<CKXPoint>& points, int from, int to);
    virtual void DrawCurve(QPainter* dc, std::vector<CKXPoint>& points);
    virtual void DrawCurve(QPainter* dc, int from, int to);
    virtual void DrawCurve(QPainter* dc);
    // Events, named by what they draw; the four DrawEvent overloads that
    // hosts know stay as short names of them.
    // Every visible event in view of the three groups (of each group's main curve) in this row.
    virtual void DrawEventsInView(QPainter* dc);
    // The visible events of one list that lie in view, in this row.
    virtual void DrawEventListInView(QPainter* dc, EventList& events);
    // One event on every visible curve of its group's binding; in this row when the group is not bound.
    virtual void DrawEventOnBoundCurves(QPainter* dc, CKXEvent* event);
    // One event in this row: a translucent labelled box (groups 0 and 2) or a hatched one (group 1).
    virtual void DrawEventBox(QPainter* dc, CKXEvent* event);
    void DrawEvent(QPainter* dc) { DrawEventsInView(dc); }
    void DrawEvent(QPainter* dc, EventList& events) { DrawEventListInView(dc, events); }
    void DrawEvent(QPainter* dc, CKXEvent* event, int onBoundCurves) {
        if (onBoundCurves)
            DrawEventOnBoundCurves(dc, event);
        else
            DrawEventBox(dc, event);
    }
    void DrawEvent(QPainter* dc, CKXEvent* event) { DrawEventBox(dc, event); }
    virtual void DrawCurveText(QPainter* dc, std::vector<CKXPoint>& points, int mapping);
    virtual void DrawCurveText(QPainter* dc, int mapping);
    // mapping 1: ValueToPoint; 0: ValueToPointBeforeRefresh (previous sweep).
    virtual void DrawCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last, int xFrom,
                               int xTo, int mapping);
    virtual void DrawSmoothCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last,
                                     int xFrom, int xTo, int mapping);

    virtual unsigned GetID() const { return m_id; }
    virtual CurveTypes GetType() const { return TypeWaveform; }

    virtual void SetMainTitleText(const std::string& text) { m_mainTitle = text; }
    virtual const std::string& GetMainTitleText() const { return m_mainTitle; }
    virtual void SetSubTitleText(const std::string& text) { m_subTitle = text; }
    virtual const std::string& GetSubTitleText() const { return m_subTitle; }
    virtual void SetMainTitleTextColor(COLORREF colour) { m_mainTitleColor = colour; }
    virtual COLORREF GetMainTitleTextColor() const { return m_mainTitleColor; }
    virtual void SetSubTitleTextColor(COLORREF colour) { m_subTitleColor = colour; }
    virtual COLORREF GetSubTitleTextColor() const { return m_subTitleColor; }
    virtual void SetTitleHeight(int height);
    virtual int GetTitleHeight() const { return m_titleRect.Height(); }

    virtual void AddPoint(int h, int value, int flag);
    virtual int HasPoints() const { return m_points.empty() ? 0 : 1; }
    virtual int GetPointCount() const { return static_cast<int>(m_points.size()); }
    virtual void ReservePoints(int count);
    // With removal > 0, reaching `max` points drops the `removal` oldest.
    virtual void SetMaxPoints(int max, int removal);
    virtual void GetMaxPoints(int& max, int& removal) const;
    virtual void RemoveAllPoints();
    virtual void ShrinkPoints(int h, int capacity);
    virtual void ReleaseExcessMemory();
    virtual void CopyPoints(CKXCurve* source, int from, int to);
    virtual int GetHAxisDataMin() const { return m_points.empty() ? 0 : m_points.front().GetHAxisValue(); }
    virtual int GetHAxisDataMax() const { return m_points.empty() ? 0 : m_points.back().GetHAxisValue(); }
    virtual void OffsetCurve(int dh, int dv);

    virtual int VAxisValueToPoint(int value) const;
    virtual int VAxisPointToValue(int y) const;
    virtual void ValueToPoint(const CKXPoint& point, QPoint& out) const;
    virtual void ValueToPointBeforeRefresh(const CKXPoint& point, QPoint& out) const;
    virtual void PointToValue(const QPoint& p, CKXPoint& out) const;
    virtual int GetUniqueVAxisValue(int x, CKXPoint& out) const;
    virtual int GetMinDistance(QPoint p) const;

    virtual CKXEvent* AddEvent(EventGroups group, int type, unsigned id, int start, int end);
    virtual CKXEvent* GetEventByID(unsigned id);
    virtual CKXEvent* GetUniqueEvent();
    virtual int SelectEvent(unsigned id);
    virtual void SwapEvent(CKXCurve* other, EventGroups group);
    virtual void SwapEvent(CKXCurve* other);
    virtual void MoveEvent(CKXCurve* target, EventGroups group, int type);
    virtual void MoveEvent(CKXCurve* target, EventGroups group);
    virtual void MoveEvent(CKXCurve* target);
    virtual void RemoveEvent(unsigned id);
    virtual void RemoveEventByType(EventGroups group, int type);
    virtual void RemoveEventByType(int type);
    virtual void RemoveEventByGroup(EventGroups group);
    virtual void RemoveAllEvent();
    // 1 when [start, end) overlaps an event of this curve's own list.
    virtual int IsEventConflict(EventGroups group, int start, int end) const;
    virtual void RemoveAllData();
    virtual int SetDefaultEvent(EventGroups group, unsigned type);
    virtual EventGroups GetDefaultEventGroup() const { return m_defaultEventGroup; }
    virtual unsigned GetDefaultEventType() const { return m_defaultEventType; }

    virtual void SetTitleRect(const CKXRect* rect);
    virtual const CKXRect* GetTitleRect() const { return &m_titleRect; }
    virtual std::string GetScaleText(int value) const;
    virtual void SetCurveColorAndWidth(COLORREF colour, int width);
    virtual COLORREF GetCurveColor() const { return m_curveColor; }
    virtual int GetCurveWidth() const { return m_curveWidth; }
    virtual int IsPointOnTitleTop(QPoint p) const;
    virtual int IsPointInCurve(QPoint p) const;
    virtual int IsPointInTitle(QPoint p) const;
    virtual CKXEvent* IsPointInEvent(QPoint p, int all);
    // edge: 1 start, 2 end, 0 none.
    virtual CKXEvent* IsPointOnEventEdge(QPoint p, int& edge, int all);

    virtual void SetVAxisTitleRange(int min, int max);
    virtual void SetVAxisTitleMin(int min);
    virtual void SetVAxisTitleMax(int max);
    virtual void GetVAxisTitleRange(int& min, int& max) const;
    virtual int GetVAxisTitleMin() const { return m_vAxisMin; }
    virtual int GetVAxisTitleMax() const { return m_vAxisMax; }
    virtual void SetTitlePrecision(int precision) { m_titlePrecision = precision; }
    virtual int GetTitlePrecision() const { return m_titlePrecision; }
    virtual void SetCurveTextPrecision(int precision);
    virtual int GetCurveTextPrecision() const { return m_curveTextPrecision; }
    virtual void SetValueRatio(double ratio);
    virtual double GetValueRatio() const { return m_valueRatio; }
    // 0 straight, 1 smooth, 2 automatic by points per pixel column.
    virtual void SetSmoothingMode(int mode);
    virtual int GetSmoothingMode() const { return m_smoothingMode; }
    virtual void SetSmoothingCoefficient(double coefficient);
    virtual double GetSmoothingCoefficient() const { return m_smoothingCoefficient; }
    virtual void VAxisReverse(int reverse);

    // Fonts by the window's draw height.
    virtual void AdjustSize();
    // A copy owned by the caller; a new curve of the same class when target is null.
    virtual CKXCurve* Clone(unsigned flags, CKXCurve* target);

    CKXContainer* GetContainer() const { return m_window; }
    void Select(int selected) { m_selected = selected; }
    int IsSelected() const { return m_selected; }
    void Visible(int visible) {
        m_visible = visible;
        Touch();
    }
    int IsVisible() const { return m_visible; }
    void EnableDrawBackground(int enable) {
        m_drawBackground = enable;
        Touch();
    }
    int IsDrawBackgroundEnabled() const { return m_drawBackground; }
    void EnableZoom(int enable) { m_zoomEnabled = enable; }
    int IsZoomEnabled() const { return m_zoomEnabled; }
    void EnableTooltip(int enable) { m_tooltipEnabled = enable; }
    int IsTooltipEnabled() const { return m_tooltipEnabled; }
    int IsVAxisReverse() const { return m_vAxisReverse; }
    void CheckPoints();
    // Saves the curve as a picture in the format of the extension; 1 when written.
    int SaveImage(const std::filesystem::path& path);
    int SaveImage(const std::filesystem::path& path, int width, int height);
    void EnableAddEvent(EventGroups group, int enable);
    void EnableAddEvent(int enable);
    int IsAddEventEnabled(EventGroups group) const;
    void EnableChangeEvent(EventGroups group, int enable);
    void EnableChangeEvent(int enable);
    int IsChangeEventEnabled(EventGroups group) const;
    CKXCurve* GetMainBindCurve(EventGroups group) const;
    int IsMainBindCurve() const;

    // "12.3s": whole seconds and truncated tenths of an event's span.
    static std::string GetDurationText(int spanMs);

    // Read access for the window and tests.
    const std::vector<CKXPoint>& GetPoints() const { return m_points; }
    const EventList& GetEvents(EventGroups group) const { return m_events[group]; }

    // The event's area in the row; grown by 4 px when selected.
    void GetEventRect(const CKXEvent* event, CKXRect* rect) const;
    // The limits within which an event may move: end of the one before, start of the one after.
    void GetEventExtreme(const CKXEvent* event, int& low, int& high) const;
    // The free gap around a time in one group.
    void GetEventExtreme(EventGroups group, int time, int& low, int& high) const;

protected:
    friend class CKXContainer;
    friend class CCurveRowPainter;
    friend class CCurveTable;
    friend class CKXCurveGroup;
    friend class CEventBindings;

    // Draws the points of the time range [from, to] between the columns xFrom
    // and xTo, straight or smooth as the smoothing mode chooses.
    void DrawRange(QPainter* dc, std::vector<CKXPoint>& points, int from, int to, int xFrom, int xTo,
                   int mapping);

    // The tallest point drawn in pixel column x, or null. x is moved back past
    // the refresh line in realtime mode; index is the first point at or after
    // the column's time.
    const CKXPoint* TallestPointInColumn(int& x, std::size_t& index, int& time) const;

    // The window that holds the curve, and with it the host it talks to.
    virtual void SetContainer(CKXContainer* window);
    CKXCurveHost* Host() const { return m_host; }
    // Tells the window that what the curve draws changed.
    void Touch(int dataOnly = 0);
    void OnDrawingChanged() override { Touch(); }
    void BindCurves(EventGroups group, const Binding* binding) { m_bindings[group] = binding; }
    const Binding* GetBindCurves(EventGroups group) const { return m_bindings[group]; }
    CKXEvent* AddEvent(EventList& list, const CKXEvent& event);
    void RemoveEvent(CKXEvent* event);
    // Clears the window's selection when it points into the event about to go.
    void ReleaseSelection(const CKXEvent* event);
    QFont MakeFont(int pixelHeight, int weight = QFont::Normal) const;

    // Curve drawing shared by the special curves.
    void StrokeStraight(QPainter* dc, const std::vector<CKXPoint>& points, int first, int last, int xFrom,
                        int xTo, int mapping);
    void StrokeSmooth(QPainter* dc, const std::vector<CKXPoint>& points, int first, int last, int xFrom,
                      int xTo, int mapping);
    QPoint MapPoint(const CKXPoint& point, int mapping) const;
    // The last of first..last whose column lies well left of the painter's
    // clip (first when none does): the lines from the points before it draw
    // nothing inside the clip.
    int FirstPointReachingClip(QPainter* dc, const std::vector<CKXPoint>& points, int first, int last,
                               int xFrom, int mapping) const;
    // False when a subclass maps values to rows its own way.
    virtual bool HasLinearVAxis() const { return true; }
    int GetDeviation() const;
    int IsAutoScrolling() const;

    unsigned m_id;
    std::string m_mainTitle;
    std::string m_subTitle;
    int m_selected = 0;
    int m_visible = 1;
    int m_vAxisReverse = 0;
    int m_smoothingMode = 0;
    double m_smoothingCoefficient = 1.0;
    int m_zoomEnabled = 1;
    int m_tooltipEnabled = 1;
    std::array<bool, kEventGroupCount> m_addEnabled{true, true, true};
    std::array<bool, kEventGroupCount> m_changeEnabled{true, true, true};
    int m_drawBackground = 1;
    CKXRect m_titleRect{0, 0, 0, 5};
    QFont m_mainTitleFont;
    QFont m_subTitleFont;
    COLORREF m_mainTitleColor = 0;
    COLORREF m_subTitleColor = 0;
    QFont m_scaleFont;
    QFont m_curveTextFont;
    // What the value labels measured of m_curveTextFont; made at their first drawing.
    std::unique_ptr<CCurveTextMeasures> m_curveTextMeasures;
    QFont m_eventFont;
    COLORREF m_curveColor = 0;
    int m_curveWidth = 1;
    int m_maxPoints = 2147483647;
    int m_removalCount = -1;
    int m_vAxisMin = 0;
    int m_vAxisMax = 1;
    int m_titlePrecision = 0;
    int m_curveTextPrecision = -1;
    double m_valueRatio = 1.0;
    std::vector<CKXPoint> m_points;
    std::array<EventList, kEventGroupCount> m_events;
    std::array<const Binding*, kEventGroupCount> m_bindings{nullptr, nullptr, nullptr};
    EventGroups m_defaultEventGroup = EventGroup0;
    unsigned m_defaultEventType = 0;
    CKXContainer* m_window;
    CKXCurveHost* m_host;
    CKXRect m_markedTitleRect;
};

} // namespace QEL::VY7::Curve
