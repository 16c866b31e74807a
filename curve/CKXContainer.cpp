/*
 * Holds the curves of one window, spreads shared settings over them and hands drawing, timing,
 * gestures and tools to internal parts. A shared setter stores its value through CBaseCurve and
 * then passes it to the curves; Install gives the same values to a curve that arrives later, so
 * the two have to stay in step. Hiding, showing and moving a curve fit the rows again between
 * PlotTop and the bottom of the draw rectangle. InvalRect then marks the static layer as outdated
 * before the paint is requested, and painting itself goes through m_layers.
 */
#include "curve/CKXContainer.h"

#include "curve/internal/CAxisPainter.h"
#include "curve/internal/CContainerHost.h"
#include "curve/internal/CCurveFactory.h"
#include "curve/internal/CCurveTable.h"
#include "curve/internal/CEventBindings.h"
#include "curve/internal/CGestureController.h"
#include "curve/internal/CGestureFeedback.h"
#include "curve/internal/CLayerPainter.h"
#include "curve/internal/CRowLayout.h"
#include "curve/internal/CSelection.h"
#include "curve/internal/CStageRuns.h"
#include "curve/internal/CSweepScroll.h"
#include "curve/internal/CTimeAxisBand.h"
#include "curve/internal/CToolGestures.h"

#include <QWidget>

#include <algorithm>
#include <climits>

namespace QEL::VY7::Curve {

using Element::CKXEvent;
using Element::CKXLabel;

// The initialisers follow the declaration order, which is the order C++ uses. m_bindings takes a
// reference to *m_curves, so the table has to be built before it. The other parts keep to the
// window passed as *this and may find later members not yet built.
CKXContainer::CKXContainer()
    : m_curveHost(std::make_unique<CContainerHost>(*this)), m_curves(std::make_unique<CCurveTable>()),
      m_bindings(std::make_unique<CEventBindings>(*m_curves)), m_stages(std::make_unique<CStageRuns>()),
      m_selection(std::make_unique<CSelection>()), m_axis(std::make_unique<CAxisPainter>(*this)),
      m_layers(std::make_unique<CLayerPainter>(*this)),
      m_sweep(std::make_unique<CSweepScroll>(*this, [this](unsigned id) { OnTimerEvent(id); })),
      m_gestures(std::make_unique<CGestureController>(*this)),
      m_feedback(std::make_unique<CGestureFeedback>(*this)), m_tools(std::make_unique<CToolGestures>(*this)) {
    // Until the host sets a handler, calls go to the built-in one, a member that lives as long as
    // the window.
    m_handler = &m_builtInHandler;
    m_watermarkColor = 0;
    // Comes last because SetDrawMode uses m_sweep and the curve table. Inside a constructor the
    // call stays in this class, so an override in a derived window is not run.
    SetDrawMode(History);
}

CKXContainer::~CKXContainer() {
    // Timers and tool windows first; then the curves, which no longer see this window.
    m_sweep.reset();
    m_tools.reset();
    // The selection holds pointers to curves and events, so it lets go of them before the table
    // destroys the curves.
    m_selection->Drop();
    // Release is called by hand because m_curves is declared near the front: left to implicit
    // destruction, which runs in reverse order, the curves would go after the selection, the
    // layers and the bindings.
    m_curves->Release();
}

int CKXContainer::GetIdleID() const {
    return m_curves->IdleID();
}

const std::vector<CKXCurve*>& CKXContainer::Order() const {
    return m_curves->Order();
}

// Brings a new curve up to date with what the shared setters have already sent to the others, then
// files it at the end of the order. A setting added to those setters needs a line here too, or
// later curves would miss it. No row is assigned: the host lays the curves out with
// HypodispersionCurves or RecalculateCurves.
CKXCurve* CKXContainer::Install(std::unique_ptr<CKXCurve> curve) {
    curve->SetDrawRect(&m_drawRect);
    curve->SetDrawWnd(GetDrawWnd());
    curve->SetListenerWnd(GetListenerWnd());
    curve->SetHandler(m_handler);
    curve->SetDrawMode(m_drawMode);
    curve->SetTitleWidth(m_titleWidth);
    curve->SetTitleColor(m_titleColor);
    curve->SetHAxisBase(m_hAxisBase);
    curve->SetHAxisRange(m_hAxisMin, m_hAxisMax);
    curve->SetRefreshLine(m_refreshLine);
    // Sizes depend on the draw height, so this has to follow SetDrawRect.
    curve->AdjustSize();
    return m_curves->Append(std::move(curve));
}

CKXCurve* CKXContainer::AddCurve(unsigned id, CKXCurve::CurveTypes type, int visible) {
    // Ids outside the table or already in use are refused: nothing may write
    // past the table or orphan a curve.
    if (id >= static_cast<unsigned>(kMaxCurves) || m_curves->Get(id))
        return nullptr;
    std::unique_ptr<CKXCurve> curve = CCurveFactory::Create(id, type, this);
    if (!curve)
        return nullptr;
    curve->Visible(visible);
    CKXCurve* added = Install(std::move(curve));
    // A hidden curve changes nothing on screen, so no repaint is requested for it.
    if (visible)
        InvalRect();
    return added;
}

// A refused curve is destroyed when the parameter goes out of scope, so the caller loses it either
// way. The id is checked against the table size before the lookup, as in AddCurve.
void CKXContainer::AdoptCurve(std::unique_ptr<CKXCurve> curve) {
    if (!curve || curve->GetID() >= static_cast<unsigned>(kMaxCurves) || m_curves->Get(curve->GetID()))
        return;
    // The container is set before Install, so that the curve already belongs to this window when
    // the settings reach it.
    curve->SetContainer(this);
    Install(std::move(curve));
    InvalRect();
}

void CKXContainer::RemoveCurve(unsigned id) {
    CKXCurve* curve = GetCurveByID(id);
    if (!curve)
        return;
    // Hiding comes first because HideCurve needs the curve's index, title rectangle and height to
    // hand its space to the neighbours; once taken from the table, these could no longer be looked
    // up.
    if (curve->IsVisible())
        HideCurve(id);
    // The curve tells the window to forget it (selection, tools, gesture) as it goes.
    m_curves->Take(id).reset();
}

// Hides a visible curve and divides its height between the visible rows above and below it. An
// unknown id or a curve already hidden changes nothing.
void CKXContainer::HideCurve(unsigned id) {
    const int index = m_curves->IndexOf(id);
    if (index < 0 || !Order()[static_cast<std::size_t>(index)]->IsVisible())
        return;
    CKXCurve* curve = Order()[static_cast<std::size_t>(index)];
    curve->Visible(0);
    const int count = static_cast<int>(Order().size());
    const int above = static_cast<int>(CRowLayout::VisibleRows(Order(), 0, index - 1).size());
    const int below = static_cast<int>(CRowLayout::VisibleRows(Order(), index + 1, count - 1).size());
    // The rows above and below share the hidden row by their numbers.
    const int height = curve->GetTitleHeight();
    // The old top edge of the row is the base from which the freed height is divided.
    const int top = curve->GetTitleRect()->top;
    if (above + below > 0) {
        // Integer division: a row of 90 px with two visible rows above and one below gives share
        // 60. The rows above then reach down to top + 60 and the rows below start there.
        const int share = height * above / (above + below);
        // With no row above, share is 0 and the rows below take the whole height.
        if (share > 0)
            RecalculateCurves(0, index - 1, PlotTop(), top + share);
        // With no row below, share equals height and the rows above have already taken it.
        if (share < height)
            RecalculateCurves(index + 1, count - 1, top + share, m_drawRect.bottom);
    }
    // Tools must not go on working on a curve that has no row any more.
    m_tools->Forget(curve);
    InvalRect();
}

// Brings a hidden curve back below placeId. It ends in MoveCurve, so the handler hears of it as a
// move and the rows are fitted again there. An unknown id or place leaves everything as it was.
void CKXContainer::ShowCurve(unsigned id, unsigned placeId) {
    CKXCurve* curve = GetCurveByID(id);
    if (!curve || !GetCurveByID(placeId))
        return;
    // The former height was given to the neighbours, so the curve starts with an average one. For
    // a hidden curve the average is taken before it counts as visible: with 600 px and two rows it
    // gets 300, and the later fit brings the three rows back to 600.
    curve->SetTitleHeight(GetAverageCurveHeight());
    curve->Visible(1);
    MoveCurve(id, placeId);
}

// The handler is called before the checks, so it also hears of requests that move nothing, such as
// equal ids.
void CKXContainer::MoveCurve(unsigned id, unsigned targetId) {
    if (m_handler)
        m_handler->MoveCurve(id, targetId);
    // When the order did not change, the layout and the static layer stay valid.
    if (id == targetId || !m_curves->MoveBelow(id, targetId))
        return;
    RecalculateCurves();
    InvalRect();
}

CKXCurve* CKXContainer::GetCurveByID(unsigned id) const {
    return m_curves->Get(id);
}

CKXCurve* CKXContainer::FirstVisibleCurve() const {
    return m_curves->FirstVisible();
}

// The returned array is the storage of the table's own vector. Adding, removing or moving a curve
// can invalidate it, so callers should not keep it; an empty container gives null and a count of
// 0.
CKXCurve* const* CKXContainer::GetAllCurves(int& count) const {
    count = static_cast<int>(Order().size());
    return Order().empty() ? nullptr : Order().data();
}

int CKXContainer::GetCurveCount() const {
    return static_cast<int>(Order().size());
}
// Hidden curves count here, so the result need not be the top row on screen. An empty container
// gives -1.
int CKXContainer::GetTopCurveID() const {
    return Order().empty() ? -1 : static_cast<int>(Order().front()->GetID());
}
int CKXContainer::GetBottomCurveID() const {
    return Order().empty() ? -1 : static_cast<int>(Order().back()->GetID());
}

// With no visible curve or just one the result is the full plot height, which also avoids dividing
// by zero. Otherwise the division rounds down: 400 px for three rows gives 133.
int CKXContainer::GetAverageCurveHeight() const {
    const int visible = m_curves->VisibleCount();
    const int height = m_drawRect.bottom - PlotTop();
    return visible > 1 ? height / visible : height;
}

int CKXContainer::HasPoints() const {
    return std::any_of(Order().begin(), Order().end(), [](CKXCurve* c) { return c->HasPoints(); }) ? 1 : 0;
}

// This query and the next three pair one end of the curves' data with the least or greatest time
// found there. For two curves with data from 0 to 50 and from 10 to 40, the results are 0 for Min,
// 50 for Max, 10 for MinMax and 40 for MaxMin.
int CKXContainer::GetHAxisDataMin() const {
    return m_curves->DataTime(CCurveTable::End::First, CCurveTable::Pick::Least);
}
int CKXContainer::GetHAxisDataMax() const {
    return m_curves->DataTime(CCurveTable::End::Last, CCurveTable::Pick::Greatest);
}
int CKXContainer::GetHAxisDataMinMax() const {
    return m_curves->DataTime(CCurveTable::End::First, CCurveTable::Pick::Greatest);
}
int CKXContainer::GetHAxisDataMaxMin() const {
    return m_curves->DataTime(CCurveTable::End::Last, CCurveTable::Pick::Least);
}
void CKXContainer::GetHAxisDataMaxExtreme(int& low, int& high) const {
    low = GetHAxisDataMaxMin();
    high = GetHAxisDataMax();
}

void CKXContainer::RemoveAllPoints() {
    for (CKXCurve* c : Order())
        c->RemoveAllPoints();
}

void CKXContainer::ShrinkPoints(int ms, int capacity) {
    for (CKXCurve* c : Order())
        c->ShrinkPoints(ms, capacity);
}

void CKXContainer::ReleaseExcessMemory() {
    for (CKXCurve* c : Order())
        c->ReleaseExcessMemory();
}

// Copies settings and curves into another container. The target keeps its own handler and draw
// window, and its curves whose ids do not occur here stay. Labels and stage runs are not copied.
void CKXContainer::Clone(CKXContainer& target) {
    // Cloning onto itself would remove curves from the very list the loop below walks through.
    if (&target == this)
        return;
    // The qualified call skips the target's own override, so the value is stored without being
    // passed to the curves the target already holds. SetDrawMode below is called the same way, and
    // the plain assignments have the same effect.
    target.CBaseCurve::SetDrawRect(&m_drawRect);
    target.m_titleColor = m_titleColor;
    target.CBaseCurve::SetDrawMode(m_drawMode);
    target.m_watermarkText = m_watermarkText;
    target.m_watermarkColor = m_watermarkColor;
    target.m_hAxisBase = m_hAxisBase;
    target.m_hAxisMin = m_hAxisMin;
    target.m_hAxisMax = m_hAxisMax;
    target.m_refreshLine = m_refreshLine;
    target.m_userData = m_userData;
    target.m_backgroundColor = m_backgroundColor;
    target.m_refreshLineColor = m_refreshLineColor;
    target.m_refreshLineWidth = m_refreshLineWidth;
    target.m_trackLineColor = m_trackLineColor;
    target.m_rotatingCounter = m_rotatingCounter;
    m_axis->CopySettingsTo(*target.m_axis);
    target.m_enableDrawBackground = m_enableDrawBackground;
    target.m_enableDrawStage = m_enableDrawStage;
    target.m_attrs = m_attrs;
    for (CKXCurve* curve : Order()) {
        // Frees the id in the target first, because the copy is appended directly without the
        // check for ids in use that AddCurve makes.
        target.RemoveCurve(curve->GetID());
        std::unique_ptr<CKXCurve> copy(curve->Clone(0, nullptr));
        copy->SetContainer(&target);
        // The copy must report to the target's handler and draw in the target's window, not in
        // those of its source.
        copy->SetHandler(target.m_handler);
        copy->SetDrawWnd(target.GetDrawWnd());
        target.m_curves->Append(std::move(copy));
    }
    // Bindings name curves by id and are resolved in the target's own table, so they are replayed
    // after the copies are in place.
    m_bindings->ForEach([&target](EventGroups group, const unsigned* ids, int count) {
        target.BindCurveEvent(group, ids, count);
    });
    target.InvalRect();
}

int CKXContainer::PlotTop() const {
    return m_drawRect.top + (m_enableDrawTime ? CTimeAxisBand::Height(m_drawRect.Height()) : 0);
}

// Share sees just the number of rows and the plot height, so the rows' present heights are given
// up. RecalculateCurves is the gentler choice: it starts from those heights.
void CKXContainer::HypodispersionCurves() {
    const std::vector<CKXCurve*> rows =
        CRowLayout::VisibleRows(Order(), 0, static_cast<int>(Order().size()) - 1);
    CRowLayout::Stack(rows, CRowLayout::Share(static_cast<int>(rows.size()), m_drawRect.bottom - PlotTop()),
                      m_drawRect.left, PlotTop(), m_titleWidth);
}

void CKXContainer::RecalculateCurves() {
    RecalculateCurves(0, static_cast<int>(Order().size()) - 1, PlotTop(), m_drawRect.bottom);
}

// Fits the visible rows among the order positions first to last, both included, into the pixels
// from top to bottom. Hidden curves in the range are skipped. An empty range, such as 0 to -1 for
// a container without curves, changes nothing.
void CKXContainer::RecalculateCurves(int first, int last, int top, int bottom) {
    const std::vector<CKXCurve*> rows = CRowLayout::VisibleRows(Order(), first, last);
    if (rows.empty())
        return;
    std::vector<int> heights;
    for (CKXCurve* c : rows)
        heights.push_back(c->GetTitleHeight());
    CRowLayout::Fit(heights, bottom - top, m_rotatingCounter);
    CRowLayout::Stack(rows, heights, m_drawRect.left, top, m_titleWidth);
}

// Shared settings: the container's value, then every curve's.
void CKXContainer::Mark() {
    CBaseCurve::Mark();
    for (CKXCurve* c : Order())
        c->Mark();
}
void CKXContainer::Reset() {
    CBaseCurve::Reset();
    for (CKXCurve* c : Order())
        c->Reset();
}
void CKXContainer::SetDrawWnd(QWidget* wnd) {
    CBaseCurve::SetDrawWnd(wnd);
    for (CKXCurve* c : Order())
        c->SetDrawWnd(wnd);
}
void CKXContainer::SetListenerWnd(QObject* listener) {
    CBaseCurve::SetListenerWnd(listener);
    for (CKXCurve* c : Order())
        c->SetListenerWnd(listener);
}
void CKXContainer::SetHandler(CKXHandler* handler) {
    // Null is replaced before the value is passed on, so the curves receive the built-in handler
    // as well.
    if (!handler)
        handler = &m_builtInHandler;
    CBaseCurve::SetHandler(handler);
    for (CKXCurve* c : Order())
        c->SetHandler(handler);
}
// Does no layout itself: after a new rectangle the rows still need RecalculateCurves and
// AdjustSize, as OnSizeEvent shows.
void CKXContainer::SetDrawRect(const CKXRect* rect) {
    CBaseCurve::SetDrawRect(rect);
    for (CKXCurve* c : Order())
        c->SetDrawRect(rect);
}
void CKXContainer::SetDrawMode(Modes mode) {
    CBaseCurve::SetDrawMode(mode);
    // Records the moment of the change, which GetAxisChangeTick reports.
    m_sweep->StampAxisChange();
    for (CKXCurve* c : Order())
        c->SetDrawMode(mode);
}
void CKXContainer::SetTitleWidth(int width) {
    if (width == m_titleWidth)
        return;
    CBaseCurve::SetTitleWidth(width);
    for (CKXCurve* c : Order())
        c->SetTitleWidth(width);
    // The title column takes its width from the plot, and the sweep's timer period depends on the
    // plot width: 30000 ms over 600 px gives 50 ms, over 500 px it gives 60 ms.
    if (m_drawMode == Realtime)
        AdjustRefreshFrequency();
}
void CKXContainer::SetTitleColor(COLORREF colour) {
    if (colour == m_titleColor)
        return;
    CBaseCurve::SetTitleColor(colour);
    for (CKXCurve* c : Order())
        c->SetTitleColor(colour);
}
void CKXContainer::SetHAxisBase(double oleDate) {
    CBaseCurve::SetHAxisBase(oleDate);
    for (CKXCurve* c : Order())
        c->SetHAxisBase(oleDate);
}
void CKXContainer::SetHAxisRange(int min, int max) {
    CBaseCurve::SetHAxisRange(min, max);
    m_sweep->StampAxisChange();
    for (CKXCurve* c : Order())
        c->SetHAxisRange(min, max);
}
void CKXContainer::SetHAxisMin(int min) {
    CBaseCurve::SetHAxisMin(min);
    for (CKXCurve* c : Order())
        c->SetHAxisMin(min);
}
void CKXContainer::SetHAxisMax(int max) {
    CBaseCurve::SetHAxisMax(max);
    for (CKXCurve* c : Order())
        c->SetHAxisMax(max);
}
void CKXContainer::SetRefreshLine(int ms) {
    CBaseCurve::SetRefreshLine(ms);
    for (CKXCurve* c : Order())
        c->SetRefreshLine(ms);
}

// Marks the static layer but requests no paint, unlike InvalRect.
void CKXContainer::OnDrawingChanged() {
    if (m_layers)
        m_layers->InvalidateStatic();
}

void CKXContainer::EnableDrawBackground(int e) {
    m_enableDrawBackground = e;
    m_layers->InvalidateStatic();
}

void CKXContainer::EnableDrawStage(int e) {
    m_enableDrawStage = e;
    m_layers->InvalidateStatic();
}

void CKXContainer::EnableDrawTime(int e) {
    // Compares on and off rather than the raw numbers, so going from 1 to 2 does not cause a new
    // layout.
    const bool changed = (e != 0) != (m_enableDrawTime != 0);
    m_enableDrawTime = e;
    m_layers->InvalidateStatic();
    // The rows make room for the band of the time axis, or take it back.
    if (changed) {
        RecalculateCurves();
        InvalRect();
    }
}

CKXLabel* CKXContainer::AddLabel(int time, unsigned type, unsigned id) {
    return AddLabel(CKXLabel(time, type, id));
}

// upper_bound places the label behind those of equal time: a new label at 20 in 10, 20, 20, 30
// goes before 30. The list never moves its elements, so pointers to other labels, the selected one
// included, stay valid. No redraw is requested here.
CKXLabel* CKXContainer::AddLabel(const CKXLabel& label) {
    auto it = std::upper_bound(m_labels.begin(), m_labels.end(), label, CKXLabel::CompareByTime);
    return &*m_labels.insert(it, label);
}

// Labels are matched by address, not by content, so a pointer that is not in the list is ignored
// without being read.
void CKXContainer::RemoveLabel(CKXLabel* label) {
    auto it =
        std::find_if(m_labels.begin(), m_labels.end(), [label](const CKXLabel& l) { return &l == label; });
    if (it == m_labels.end())
        return;
    // The selection stores a pointer to the label, so it has to be cleared before the label is
    // erased.
    if (label == m_selection->Label())
        ClearSelection();
    m_labels.erase(it);
}

// Removes the first label in time order that has this id; further labels with the same id stay.
void CKXContainer::RemoveLabel(unsigned id) {
    auto it =
        std::find_if(m_labels.begin(), m_labels.end(), [id](const CKXLabel& l) { return l.GetID() == id; });
    if (it != m_labels.end())
        RemoveLabel(&*it);
}

void CKXContainer::AddOrUpdateStage(int start, int end, int type) {
    m_stages->Set(start, end, type);
    m_layers->InvalidateStatic();
}

const std::vector<CKXContainer::CKXStage>& CKXContainer::GetStages() const {
    return m_stages->Runs();
}

// Both calls look up the same record, so an unknown type fails at the colour and leaves the name
// untouched as well.
int CKXContainer::SetElementAttr(unsigned type, COLORREF colour, const std::string& name) {
    return SetElementColor(type, colour) && SetElementName(type, name) ? 1 : 0;
}

// A type without a record changes nothing and keeps the static layer valid.
int CKXContainer::SetElementColor(unsigned type, COLORREF colour) {
    auto* record = m_attrs.Find(type);
    if (record) {
        record->color = colour;
        m_layers->InvalidateStatic();
    }
    return record ? 1 : 0;
}

int CKXContainer::SetElementName(unsigned type, const std::string& name) {
    auto* record = m_attrs.Find(type);
    if (record) {
        record->name = name;
        m_layers->InvalidateStatic();
    }
    return record ? 1 : 0;
}

const CKXContainer::ElementAttr& CKXContainer::GetElementAttr(unsigned type) const {
    return m_attrs.Get(type);
}

int CKXContainer::BindCurveEvent(EventGroups group, const unsigned* ids, int count) {
    return m_bindings->Bind(group, ids, count);
}

int CKXContainer::UnbindCurveEvent(EventGroups group, unsigned id, int all) {
    return m_bindings->Unbind(group, id, all);
}

void CKXContainer::RemoveCurveEvent(CKXCurve* curve, CKXEvent* event) {
    curve->RemoveEvent(event);
}

void CKXContainer::SetBackgroundColor(COLORREF colour) {
    m_backgroundColor = colour;
    m_layers->InvalidateStatic();
}
COLORREF CKXContainer::GetBackgroundColor() const {
    return m_backgroundColor;
}

// The refresh line belongs to the composite layer, so unlike a new background colour this leaves
// the static layer valid. The new look appears when that layer is next drawn.
void CKXContainer::SetRefreshLineColorAndWidth(COLORREF colour, int width) {
    m_refreshLineColor = colour;
    m_refreshLineWidth = width;
}

void CKXContainer::SetTrackLineColor(COLORREF colour) {
    m_trackLineColor = colour;
}

CKXCurve* CKXContainer::GetSelectedCurve() const {
    return m_selection->Curve();
}
CKXEvent* CKXContainer::GetSelectedEvent() const {
    return m_selection->Event();
}
CKXCurve* CKXContainer::GetSelectedEventCurve() const {
    return m_selection->EventCurve();
}
CKXLabel* CKXContainer::GetSelectedLabel() const {
    return m_selection->Label();
}

// Curve, event and label selections exclude one another: selecting one kind clears the other two.
// The result is the previous curve, so after a switch from an event it does not tell which event
// was selected.
CKXCurve* CKXContainer::SelectCurve(CKXCurve* curve) {
    const bool clearedOther = m_selection->ClearAllBut(CSelection::KindCurve);
    CKXCurve* previous = m_selection->SetCurve(curve);
    // Only the title column changes unless an event or label lost its marks.
    if (clearedOther)
        DrawDynamic();
    else
        DrawTitle();
    return previous;
}

// The event is stored together with its curve, which GetSelectedEventCurve returns. The composite
// layer is requested here, while SelectLabel draws it through DrawDynamic.
CKXEvent* CKXContainer::SelectEvent(CKXCurve* curve, CKXEvent* event) {
    m_selection->ClearAllBut(CSelection::KindEvent);
    CKXEvent* previous = m_selection->SetEvent(curve, event);
    m_layers->RequestComposite();
    return previous;
}

// Searches the curves in their order, hidden ones included, and takes the first match. When no
// curve has the id, the present selection stays.
CKXEvent* CKXContainer::SelectEventByID(unsigned id) {
    for (CKXCurve* c : Order())
        if (CKXEvent* event = c->GetEventByID(id))
            return SelectEvent(c, event);
    return nullptr;
}

CKXLabel* CKXContainer::SelectLabel(CKXLabel* label) {
    m_selection->ClearAllBut(CSelection::KindLabel);
    CKXLabel* previous = m_selection->SetLabel(label);
    DrawDynamic();
    return previous;
}

// The first match in time order wins; an unknown id leaves the present selection alone.
CKXLabel* CKXContainer::SelectLabelByID(unsigned id) {
    for (auto& label : m_labels)
        if (label.GetID() == id)
            return SelectLabel(&label);
    return nullptr;
}

void CKXContainer::ClearSelection() {
    m_selection->ClearAllBut(CSelection::KindNone);
    m_layers->RequestComposite();
}

CKXCurve* CKXContainer::GetCurveByPos(QPoint point) const {
    return m_curves->At(point);
}

CKXCurve* CKXContainer::GetNearestCurve(QPoint point) const {
    return m_curves->Nearest(point);
}

// The drawing methods from here on divide the work: m_layers handles the layers, strips and window
// image, while m_axis paints the single pieces such as background, labels and stages.
void CKXContainer::Draw(QPainter* dc) {
    m_layers->Draw(dc);
}
void CKXContainer::DrawStatic(QPainter* dc) {
    m_layers->PaintStatic(dc);
}
void CKXContainer::DrawDynamic(QPainter* dc) {
    m_layers->PaintDynamic(dc);
}
// Null stands for the whole draw rectangle.
void CKXContainer::DrawDynamic(const CKXRect* rect) {
    m_layers->ShowDynamic(rect ? *rect : m_drawRect);
}
void CKXContainer::DrawDynamic() {
    m_layers->ShowDynamic(m_drawRect);
}
void CKXContainer::DrawTitle() {
    m_layers->ShowTitles();
}
void CKXContainer::PaintWindow(QPainter* dc, const QRect& area) {
    m_layers->PaintWindow(dc, area);
}
const QImage& CKXContainer::GetWindowImage() const {
    return m_layers->WindowImage();
}
void CKXContainer::DrawRealtime(int x1, int x2) {
    m_layers->RealtimeStrip(x1, x2);
}
void CKXContainer::DrawAutoScroll(int step) {
    m_layers->AutoScrollFrame(step);
}
void CKXContainer::DrawAutoScrollCurve(int step) {
    m_layers->ShiftCurveLayer(step);
}
void CKXContainer::DrawBackground(QPainter* dc) {
    m_axis->Background(dc);
}
void CKXContainer::DrawWatermark(QPainter* dc) {
    m_axis->Watermark(dc);
}
void CKXContainer::DrawRefreshLine(QPainter* dc) {
    m_axis->RefreshLine(dc);
}
void CKXContainer::DrawLabel(QPainter* dc) {
    m_axis->Labels(dc);
}
void CKXContainer::DrawLabel(QPainter* dc, CKXLabel* label) {
    if (label)
        m_axis->Label(dc, *label);
}
void CKXContainer::DrawStage(QPainter* dc) {
    m_axis->Stages(dc);
}
void CKXContainer::DrawStageCurve(QPainter* dc, CKXCurveStage* stageCurve) {
    m_axis->Hypnogram(dc, stageCurve);
}
int CKXContainer::GridStepSeconds(int spanMs) {
    return CAxisPainter::GridStepSeconds(spanMs);
}

// The static layer is marked before the base class acts on the rectangle, so that the paint that
// follows finds the layer outdated and renews it. The mark covers the whole layer even when the
// rectangle is small.
void CKXContainer::InvalRect(const CKXRect* rect) {
    m_layers->InvalidateStatic();
    CBaseCurve::InvalRect(rect);
}
void CKXContainer::InvalRect() {
    InvalRect(&m_drawRect);
}

// Works from the height of m_drawRect, so the new rectangle has to be set before this is called.
void CKXContainer::AdjustSize() {
    const int h = m_drawRect.Height();
    m_axis->AdjustSize(h);
    m_feedback->AdjustSize(h);
    for (CKXCurve* c : Order())
        c->AdjustSize();
    m_layers->InvalidateStatic();
}

// The order matters: the layers get their new size first, and the draw rectangle is set before
// RecalculateCurves, which reads it for PlotTop and the bottom edge. AdjustSize follows, as it
// also depends on the new height.
void CKXContainer::OnSizeEvent(unsigned, int cx, int cy) {
    m_layers->Resize(cx, cy);
    const CKXRect rect(0, 0, cx, cy);
    SetDrawRect(&rect);
    RecalculateCurves();
    AdjustSize();
    // The sweep's period is derived from the plot width, which has just changed.
    if (m_drawMode == Realtime)
        AdjustRefreshFrequency();
    // A container can work without a draw window, in which case there is nothing to update.
    if (m_drawWnd)
        m_drawWnd->update();
}

int CKXContainer::SaveImage(const std::filesystem::path& path) {
    return m_layers->Save(path);
}

int CKXContainer::PrintPage(QPrinter& printer) {
    return m_layers->Print(printer);
}

void CKXContainer::SetClock(std::function<std::uint32_t()> clock) {
    m_sweep->SetClock(std::move(clock));
}
std::uint32_t CKXContainer::Now() const {
    return m_sweep->Now();
}
int CKXContainer::RealtimePeriod(int spanMs, int plotWidthPx) {
    return CSweepScroll::RealtimePeriod(spanMs, plotWidthPx);
}
int CKXContainer::AutoScrollStep(int spanMs, int direction) {
    return CSweepScroll::AutoScrollStep(spanMs, direction);
}
int CKXContainer::GetTimerPeriod(unsigned id) const {
    return m_sweep->TimerPeriod(id);
}
int CKXContainer::GetAutoScrollStep() const {
    return m_sweep->AutoScrollStep();
}
int CKXContainer::GetAutoScrollState() const {
    return m_sweep->AutoScrollState();
}
int CKXContainer::GetDeviation() const {
    return m_sweep->Deviation();
}
std::uint32_t CKXContainer::GetAxisChangeTick() const {
    return m_sweep->AxisChangeTick();
}
void CKXContainer::AdjustRefreshFrequency() {
    m_sweep->AdjustRefreshFrequency();
}
// Runs eight steps a second with a step that grows with the page: on a page of 64 s, 3/32 of it is
// 6 s. Whether the start was refused is not reported here; the other overload returns that.
void CKXContainer::StartAutoScroll(int direction) {
    StartAutoScroll(125, AutoScrollStep(GetHAxisSpan(), direction));
}
int CKXContainer::StartAutoScroll(int periodMs, int step) {
    return m_sweep->StartAutoScroll(periodMs, step);
}
void CKXContainer::StopAutoScroll() {
    StopAutoScroll(0);
}
void CKXContainer::StopAutoScroll(int byEnd) {
    m_sweep->StopAutoScroll(byEnd);
}
// The sweep's timers come back through this virtual method, by way of the callback given in the
// constructor, so a derived window can handle ids of its own. Ids other than 1 and 2 do nothing
// here.
void CKXContainer::OnTimerEvent(unsigned id) {
    if (id == 1)
        m_sweep->RealtimeTick();
    else if (id == 2)
        m_sweep->AutoScrollTick();
}

int CKXContainer::OnSetCursorEvent(QPoint point) {
    return m_gestures->OnSetCursor(point);
}
// The left button, moves and the wheel go to the gesture controller, while the right button goes
// to the tools. The flags are not used.
void CKXContainer::OnLButtonDownEvent(unsigned, QPoint point) {
    m_gestures->OnLButtonDown(point);
}
void CKXContainer::OnMouseMoveEvent(unsigned, QPoint point) {
    m_gestures->OnMouseMove(point);
}
void CKXContainer::OnLButtonUpEvent(unsigned, QPoint point) {
    m_gestures->OnLButtonUp(point);
}
void CKXContainer::OnRButtonDownEvent(unsigned, QPoint point) {
    m_tools->OnRButtonDown(point);
}
void CKXContainer::OnRButtonUpEvent(unsigned, QPoint point) {
    m_tools->OnRButtonUp(point);
}
void CKXContainer::OnMouseLeaveEvent() {
    m_gestures->OnMouseLeave();
}
void CKXContainer::OnMouseWheelEvent(unsigned, short delta, QPoint screenPoint) {
    m_gestures->OnMouseWheel(delta, screenPoint);
}
void CKXContainer::OnContextMenuEvent(QWidget*, QPoint screenPoint) {
    m_gestures->OnContextMenu(screenPoint);
}
void CKXContainer::OnEndDragCurve() {
    m_tools->OnEndDragCurve();
}
void CKXContainer::OnMagnifierHide() {
    m_tools->OnMagnifierHide();
}
void CKXContainer::OnMagnifierRangeChange(int start, int end) {
    m_tools->OnMagnifierRangeChange(start, end);
}
// Reads the controller's current operation, the same record from which GetOperationKind takes the
// kind.
int CKXContainer::IsOperating() const {
    return m_gestures->Op().inProgress;
}
int CKXContainer::GetOperationKind() const {
    return m_gestures->Op().kind;
}
int CKXContainer::IsContextMenuAllowed() const {
    return m_tools->IsContextMenuAllowed();
}
CKXCurve* CKXContainer::IsPointOnTitleTop(QPoint point) const {
    return m_gestures->CurveOnTitleTop(point);
}
CKXLabel* CKXContainer::IsPointOnLabel(QPoint point) {
    return m_gestures->LabelOnLine(point);
}
CKXLabel* CKXContainer::IsPointOnLabelText(QPoint point) {
    return m_gestures->LabelOnText(point);
}
// The rectangle is written without a check, so the caller must pass a valid pointer.
void CKXContainer::GetAnimationRect(CKXRect* rect, QPoint point) {
    *rect = m_feedback->AnimationRect(point);
}
void CKXContainer::DrawAnimation(QPoint point) {
    m_feedback->Animate(point);
}

void CKXContainer::SetTool(Tools tool) {
    m_tools->SetTool(tool);
}
CKXContainer::Tools CKXContainer::GetTool() const {
    return static_cast<Tools>(m_tools->GetTool());
}
CKXCurve* CKXContainer::GetToolCurve() const {
    return m_tools->ToolCurve();
}
int CKXContainer::GetStraightedgeRange(CKXCurve* curve) const {
    return m_tools->StraightedgeRange(curve);
}
int CKXContainer::GetStraightedgeLength(CKXCurve* curve) const {
    return m_tools->StraightedgeLength(curve);
}
const Element::CKXPoint& CKXContainer::GetStraightedgeAnchor() const {
    return m_tools->StraightedgeAnchor();
}
int CKXContainer::GetStraightedgeHeight() const {
    return m_tools->StraightedgeHeight();
}
const std::string& CKXContainer::GetCallipersText() const {
    return m_tools->CallipersText();
}
void CKXContainer::GetMagnifierRange(int& start, int& end) const {
    m_tools->GetMagnifierRange(start, end);
}
CKXContainerMagnifier* CKXContainer::GetMagnifier() const {
    return m_tools->Magnifier();
}
int CKXContainer::IsMagnifierVisible() const {
    return m_tools->IsMagnifierVisible();
}
QWidget* CKXContainer::GetDragWindow() const {
    return m_tools->DragWindow();
}
void CKXContainer::DrawStraightedge(QPainter* dc, int x, int y, CKXCurve* curve) {
    m_tools->DrawStraightedge(dc, x, y, curve);
}
void CKXContainer::DrawMagnifierRgn(QPainter* dc, CKXCurve* curve) {
    m_tools->DrawMagnifierRgn(dc, curve);
}
void CKXContainer::ShowMagnifier(CKXCurve* curve, int start, int end) {
    m_tools->ShowMagnifier(curve, start, end);
}
void CKXContainer::HideMagnifier() {
    m_tools->HideMagnifier();
}
// Returns no rectangle: it has the tools place the callipers' tip for this point.
void CKXContainer::GetCallipersTipRect(QPoint point) {
    m_tools->PlaceCallipersTip(point);
}
void CKXContainer::BeginDragCurve(CKXCurve* curve, const QImage& picture) {
    m_tools->BeginDragCurve(curve, picture);
}

} // namespace QEL::VY7::Curve
