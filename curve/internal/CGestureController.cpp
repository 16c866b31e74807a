/*
 * Turns mouse input on a curve window into edits of curves, events and labels. All steps share
 * m_op: OnSetCursor stores the kind that a press at this spot would start, OnLButtonDown sets
 * inProgress and the limits, Advance changes the model for each pointer position, and OnLButtonUp
 * lets the handler accept or refuse before End clears the state. A press trusts what the preceding
 * hover stored, so the hover has to run first. Edited events and labels are hidden during the
 * gesture, because CGestureFeedback paints them over the finished picture.
 */
#include "curve/internal/CGestureController.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurveHeart.h"
#include "curve/internal/CAxisPainter.h"
#include "curve/internal/CCurveTable.h"
#include "curve/internal/CSelection.h"
#include "curve/internal/CSweepScroll.h"
#include "curve/internal/CToolGestures.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace QEL::VY7::Curve {

using Element::CKXEvent;
using Element::CKXLabel;
using EventGroups = CKXCurve::EventGroups;

namespace {
// The remainder folds a group number into the enum's range: a group equal to kEventGroupCount
// becomes 0.
EventGroups GroupOf(const CKXEvent* event) {
    return static_cast<EventGroups>(event->GetGroup() % CKXCurve::kEventGroupCount);
}
} // namespace

CGestureController::CGestureController(CKXContainer& window) : m_window(window) {}

void CGestureController::SetCursor(int shape) const {
    if (QWidget* wnd = m_window.GetDrawWnd())
        wnd->setCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
}

QPoint CGestureController::ToClient(QPoint screenPoint) const {
    const QWidget* wnd = m_window.GetDrawWnd();
    // Without a draw window the point comes back unconverted.
    return wnd ? wnd->mapFromGlobal(screenPoint) : screenPoint;
}

void CGestureController::Forget(const CKXCurve* curve) {
    // A boundary drag holds two curves, so losing either one has to drop the gesture. lastRect is
    // reset as well, so that the next Animate does not take in the area of the dropped gesture.
    if (m_op.curve == curve || m_op.below == curve) {
        m_op.Clear();
        m_op.lastRect = CKXRect();
    }
}

void CGestureController::ForgetEvent(const CKXEvent* event) {
    // The null test matters: a gesture without an event has a null m_op.event, which a null
    // argument would match and so cancel.
    if (event && m_op.event == event) {
        m_op.Clear();
        m_op.lastRect = CKXRect();
    }
}

CKXCurve* CGestureController::CurveOnTitleTop(QPoint point) const {
    bool first = true;
    for (CKXCurve* c : m_window.Order()) {
        if (!c->IsVisible())
            continue;
        // The first visible curve is passed over because no visible curve lies above it that could
        // take up or give away height. PressOnBoundary depends on such a neighbour.
        if (!first && c->IsPointOnTitleTop(point))
            return c;
        first = false;
    }
    return nullptr;
}

CKXLabel* CGestureController::LabelOnLine(QPoint point) const {
    for (auto& label : m_window.m_labels) {
        // Both limits are excluded, so a label exactly on the page edge cannot be picked.
        if (label.GetTime() <= m_window.m_hAxisMin || label.GetTime() >= m_window.m_hAxisMax)
            continue;
        // Less than 4 means up to 3 px on either side: a line at x 100 is hit from 97 to 103. When
        // lines lie close together, the first in the list wins.
        if (std::abs(m_window.HAxisValueToPoint(label.GetTime()) - point.x()) < 4)
            return &label;
    }
    return nullptr;
}

CKXLabel* CGestureController::LabelOnText(QPoint point) const {
    for (auto& label : m_window.m_labels) {
        if (label.GetTime() <= m_window.m_hAxisMin || label.GetTime() >= m_window.m_hAxisMax)
            continue;
        // Tests the painted text and not the line, so the context menu answers to a different area
        // than the drag does.
        if (m_window.m_axis->LabelTextRect(label).Contains(point))
            return &label;
    }
    return nullptr;
}

// Returns 1 when it has set a cursor and 0 when it has set none.
int CGestureController::OnSetCursor(QPoint point) {
    CKXContainer& w = m_window;
    // While a gesture runs, m_op is left untouched and just the matching cursor is chosen. Passing
    // over another target therefore cannot change what is being dragged.
    if (m_op.inProgress) {
        switch (m_op.kind) {
            case COperation::KindTitleWidth:
            case COperation::KindCreateEvent:
            case COperation::KindEventStart:
            case COperation::KindEventEnd:
            case COperation::KindMoveLabel:
                SetCursor(Qt::SizeHorCursor);
                return 1;
            case COperation::KindBoundary:
                SetCursor(Qt::SizeVerCursor);
                return 1;
            case COperation::KindMoveEvent:
                SetCursor(Qt::PointingHandCursor);
                return 1;
            default:
                return 0;
        }
    }
    // The pending gesture is worked out afresh on each hover. Without the clearing, a press on
    // empty space would start the gesture of the last edge or label the pointer crossed.
    m_op.Clear();
    // Events and labels cannot be grabbed while the picture scrolls by itself, but the title
    // column below stays adjustable.
    if (!w.m_sweep->IsAutoScrolling()) {
        if (w.m_drawMode == CBaseCurve::History && w.m_enableEvent) {
            if (CKXCurve* curve = w.GetCurveByPos(point)) {
                int edge = 0;
                CKXEvent* event = curve->IsPointOnEventEdge(point, edge, 0);
                // An event can show on several bound curves. The gesture works on the main curve
                // of the event's group, not on the hovered one, and without a main curve the edge
                // is not offered.
                CKXCurve* main = event ? curve->GetMainBindCurve(GroupOf(event)) : nullptr;
                if (event && edge && main) {
                    // Edge 1 is the start, and any other nonzero value is taken as the end.
                    m_op.kind = edge == 1 ? COperation::KindEventStart : COperation::KindEventEnd;
                    m_op.event = event;
                    m_op.curve = main;
                    SetCursor(Qt::SizeHorCursor);
                    return 1;
                }
            }
        }
        if (w.m_enableLabel) {
            // Reached when no event edge was hit, so an edge wins over a label line at the same
            // place.
            if (CKXLabel* label = LabelOnLine(point)) {
                m_op.kind = COperation::KindMoveLabel;
                m_op.label = label;
                SetCursor(Qt::SizeHorCursor);
                return 1;
            }
        }
    }
    if (!w.m_enableTitle)
        return 0;
    const int edge = w.m_drawRect.left + w.m_titleWidth;
    // The grab zone is 3 px to each side: with left 0 and a title width of 80, x from 77 to 83
    // counts. It is tested before the curve boundaries, so the column edge wins where they cross.
    if (std::abs(point.x() - edge) <= 3) {
        m_op.kind = COperation::KindTitleWidth;
        SetCursor(Qt::SizeHorCursor);
        return 1;
    }
    if (point.x() > w.m_drawRect.left && point.x() < edge) {
        if (CKXCurve* curve = CurveOnTitleTop(point)) {
            m_op.kind = COperation::KindBoundary;
            m_op.curve = curve;
            SetCursor(Qt::SizeVerCursor);
            return 1;
        }
    }
    return 0;
}

void CGestureController::StartEventGesture(CKXCurve* curve, CKXEvent* event, int kind) {
    m_op.inProgress = 1;
    m_op.kind = kind;
    m_op.curve = curve;
    m_op.event = event;
    // The copy is taken before the event is hidden and before the callers select it. It is what
    // the handler compares with and what a refused change restores.
    m_op.eventCopy = *event;
    // The feedback draws the event while it moves.
    event->Visible(0);
    // The limits begin as the whole int range, go through GetEventExtreme, and are then cut to the
    // page below.
    int low = INT_MIN;
    int high = INT_MAX;
    curve->GetEventExtreme(event, low, high);
    const int span = event->GetSpan();
    const int hMin = m_window.m_hAxisMin;
    const int hMax = m_window.m_hAxisMax;
    // A move may go one span beyond the page when the event already sticks out.
    if (kind == COperation::KindMoveEvent && event->GetStart() < hMin)
        m_op.lower = static_cast<int>(std::max<long long>(low, static_cast<long long>(hMin) - span));
    else
        m_op.lower = std::max(low, hMin);
    // With hMax 30000, a span of 5000 and an event ending at 32000, the upper limit is 35000 or
    // the neighbour's limit, whichever is smaller. Cutting at 30000 would make the event leap back
    // at the first move. The sum is done in long long so that it cannot overflow.
    if (kind == COperation::KindMoveEvent && event->GetEnd() > hMax)
        m_op.upper = static_cast<int>(std::min<long long>(high, static_cast<long long>(hMax) + span));
    else
        m_op.upper = std::min(high, hMax);
}

void CGestureController::MoveRefreshLine(int time) {
    // Read before SetRefreshLine replaces it, since the handler is told both the old and the new
    // time.
    const int old = m_window.m_refreshLine;
    m_window.SetRefreshLine(time);
    m_window.SelectCurve(nullptr);
    if (m_window.m_handler)
        m_window.m_handler->RefreshLineChange(&m_window, old, time);
    m_window.DrawDynamic();
}

bool CGestureController::JumpStageEvent(CKXCurve* curve, CKXEvent* event, int t) const {
    const long long span = event->GetSpan();
    // Guards the divisions below against a zero span.
    if (span <= 0)
        return false;
    long long start = event->GetStart();
    long long end = event->GetEnd();
    // Whole spans are counted from the nearer end of the event. With 100 to 130 and t 50, one span
    // fits into the 50 before the start, giving 40 to 70. With t 200, two spans fit into the 70
    // after the end, giving 190 to 220.
    if (t < start) {
        end = start - span * ((start - t) / span);
        start = end - span;
    } else if (t >= end) {
        start = end + span * ((t - end) / span);
        end = start + span;
    }
    // An unchanged start means t is still inside the present slot. A slot that sticks out of the
    // curve's axis range is refused as a whole, not cut, and the event is left as it was.
    if (start == event->GetStart() || start < curve->GetHAxisMin() || end > curve->GetHAxisMax())
        return false;
    event->SetStart(static_cast<int>(start));
    event->SetEnd(static_cast<int>(end));
    return true;
}

// Handles a press where the hover found nothing to grab. The tests run from title to event to
// empty space, and the first match decides. Clearing `feedback` makes OnLButtonDown skip its
// DrawAnimation call.
void CGestureController::PressOnNothing(QPoint point, bool& feedback) {
    CKXContainer& w = m_window;
    CKXHandler* handler = w.m_handler;
    CKXCurve* curve = w.GetCurveByPos(point);
    if (!curve) {
        w.SelectCurve(nullptr);
        return;
    }
    if (curve->IsPointInTitle(point)) {
        w.SelectCurve(curve);
        handler->SelectCurve(curve);
        // Unless curves may be moved, a press on a title just selects. Otherwise the drag is armed
        // here and Advance hands the moves to the tools.
        if (w.m_enableMoveCurve) {
            m_op.inProgress = 1;
            m_op.kind = COperation::KindDragCurve;
            m_op.curve = curve;
        }
        feedback = false;
        return;
    }
    // Placed after the title branch, so titles still react during automatic scrolling while the
    // plot area does not.
    if (w.m_sweep->IsAutoScrolling())
        return;
    const int t = w.HAxisPointToValue(point.x());
    if (CKXEvent* event = curve->IsPointInEvent(point, 0)) {
        CKXCurve* main = curve->GetMainBindCurve(GroupOf(event));
        if (!main)
            return;
        StartEventGesture(main, event, COperation::KindMoveEvent);
        w.SelectEvent(main, event);
        handler->SelectEvent(curve, event);
        SetCursor(Qt::PointingHandCursor);
        return;
    }
    const EventGroups group = curve->GetDefaultEventGroup();
    // When no event can be added here, the press acts at once and no gesture starts. In history
    // mode it sets the refresh line, and on a suitable curve it may move the period too.
    if (w.m_drawMode == CBaseCurve::Realtime || !w.m_enableEvent || !curve->IsAddEventEnabled(group)) {
        if (w.m_drawMode == CBaseCurve::History && w.m_enableRefreshLine) {
            MoveRefreshLine(t);
            feedback = false;
        }
        // A click on the hypnogram moves its period to the clicked slot.
        CKXEvent* period = curve->GetUniqueEvent();
        if (curve->GetType() == CKXCurve::TypeStage && period && period->GetGroup() == 0 &&
            period->GetType() == 1) {
            // JumpStageEvent edits the period in place, so the old state has to be kept beforehand
            // for the handler and for a refusal.
            CKXEvent copy = *period;
            if (JumpStageEvent(curve, period, t)) {
                // A refused jump puts the period back, as every refused edit does.
                if (handler->EventChange(curve, period, &copy))
                    w.DrawDynamic();
                else
                    *period = copy;
            }
        }
        return;
    }
    CKXCurve* main = curve->GetMainBindCurve(group);
    if (!main)
        return;
    // These limits are asked for at the pressed time, as no event exists yet, and the page narrows
    // them further.
    int low = INT_MIN;
    int high = INT_MAX;
    main->GetEventExtreme(group, t, low, high);
    m_op.inProgress = 1;
    m_op.kind = COperation::KindCreateEvent;
    m_op.curve = main;
    // The event stays null until Advance sees a stretch of nonzero length. A plain click therefore
    // leaves no event behind, and OnLButtonUp treats it as a click on the refresh line.
    m_op.event = nullptr;
    m_op.eventCreated = 0;
    m_op.lower = std::max(low, w.m_hAxisMin);
    m_op.upper = std::min(high, w.m_hAxisMax);
    w.SelectCurve(nullptr);
    feedback = false;
}

void CGestureController::PressOnBoundary() {
    // The boundary belongs to the curve above it; the curves below keep at least 5 px each.
    CKXCurve* hovered = m_op.curve;
    // After the loop, `above` is the last visible curve before the hovered one, and the count
    // covers the hovered curve and the visible ones after it. With A, B and C visible and B
    // hovered, `above` is A and the count is 2, so the upper limit is 10 px over the bottom.
    CKXCurve* above = nullptr;
    int countFromHovered = 0;
    bool reached = false;
    for (CKXCurve* c : m_window.Order()) {
        if (!c->IsVisible())
            continue;
        if (c == hovered)
            reached = true;
        if (reached)
            ++countFromHovered;
        else
            above = c;
    }
    if (!above)
        return;
    m_op.inProgress = 1;
    // The hover stored the lower curve here. From now on `curve` is the one above and `below` the
    // hovered one, as AnimationRect and OnLButtonUp expect.
    m_op.curve = above;
    m_op.below = hovered;
    // Starts at the present position, so a release without a move keeps the boundary where it was.
    m_op.boundary = hovered->GetTitleRect()->top;
    // Advance compares strictly: with a title top at 100 the limit is 105, and the first accepted
    // y is 106.
    m_op.lower = above->GetTitleRect()->top + 5;
    m_op.upper = m_window.m_drawRect.bottom - 5 * countFromHovered;
}

void CGestureController::OnLButtonDown(QPoint point) {
    CKXContainer& w = m_window;
    if (QWidget* wnd = w.GetDrawWnd())
        wnd->setFocus();
    bool feedback = true;
    // The kind comes from the last hover. KindMoveEvent has no case here because no hover yields
    // it: PressOnNothing starts it from KindNone.
    switch (m_op.kind) {
        case COperation::KindNone:
            PressOnNothing(point, feedback);
            break;
        case COperation::KindTitleWidth:
            m_op.inProgress = 1;
            break;
        case COperation::KindBoundary:
            PressOnBoundary();
            break;
        case COperation::KindEventStart:
        case COperation::KindEventEnd: {
            CKXEvent* event = m_op.event;
            CKXCurve* main = m_op.curve;
            StartEventGesture(main, event, m_op.kind);
            w.SelectEvent(main, event);
            w.m_handler->SelectEvent(main, event);
            break;
        }
        case COperation::KindMoveLabel: {
            CKXLabel* label = m_op.label;
            m_op.inProgress = 1;
            w.SelectLabel(label);
            // Copied after the selection but before hiding, so a refused move brings the label
            // back in its just selected state.
            m_op.labelCopy = *label;
            label->Visible(0);
            w.m_handler->SelectLabel(label);
            break;
        }
        default:
            break;
    }
    // Has to be set before the first DrawAnimation. A move of an event is measured from `last`,
    // and a stale position would shift the event at the press.
    m_op.anchor = point;
    m_op.last = point;
    if (feedback)
        w.DrawAnimation(point);
}

void CGestureController::OnMouseMove(QPoint point) {
    // Drawn before `last` is updated, because Advance takes the distance moved from the previous
    // position. In the other order that distance would be zero and a dragged event would stand
    // still.
    m_window.DrawAnimation(point);
    m_op.last = point;
}

void CGestureController::End(QPoint point) {
    // Cleared before drawing, so that this redraw finds no running gesture: Advance returns at
    // once and at most the track line is painted.
    m_op.Clear();
    m_window.DrawAnimation(point);
    SetCursor(Qt::ArrowCursor);
}

void CGestureController::ReleaseLabel() {
    CKXContainer& w = m_window;
    CKXLabel* label = m_op.label;
    // The label already has its new time, and the copy carries the old one.
    if (w.m_handler->LabelChange(&w, label, &m_op.labelCopy)) {
        // Re-inserted so that the list stays in time order.
        const CKXLabel moved = *label;
        // Searched by address, since several labels may share a time. The value was copied
        // beforehand because erasing destroys the element.
        auto it = std::find_if(w.m_labels.begin(), w.m_labels.end(),
                               [label](const CKXLabel& l) { return &l == label; });
        if (it != w.m_labels.end())
            w.m_labels.erase(it);
        // upper_bound places the label after those of equal time: moved to 500 among 300, 500 and
        // 800, it lands between 500 and 800.
        auto at = std::upper_bound(w.m_labels.begin(), w.m_labels.end(), moved, CKXLabel::CompareByTime);
        // The insertion makes a new element, so the old pointer must not be used any more. The
        // gesture and the selection are both pointed at the new one.
        label = &*w.m_labels.insert(at, moved);
        m_op.label = label;
        w.m_selection->Drop();
        w.m_selection->SetLabel(label);
    } else {
        *label = m_op.labelCopy;
    }
    label->Visible(1);
    w.DrawDynamic();
}

void CGestureController::OnLButtonUp(QPoint point) {
    // A release without a running gesture is ignored and leaves the pending kind in place.
    if (!m_op.inProgress)
        return;
    CKXContainer& w = m_window;
    switch (m_op.kind) {
        case COperation::KindTitleWidth:
            // Released left of the drawing area, the width becomes 0 and not negative. Up to here
            // the drag has shown just a line.
            w.SetTitleWidth(std::max(point.x() - w.m_drawRect.left, 0));
            w.InvalRect();
            w.UpdateWnd();
            break;
        case COperation::KindBoundary: {
            // The curves from the lower one to the last share the space between the boundary and
            // the bottom. The title of the curve above is then ended at the same boundary, which
            // leaves neither gap nor overlap.
            const int index = w.m_curves->IndexOf(m_op.below->GetID());
            w.RecalculateCurves(index, static_cast<int>(w.Order().size()) - 1, m_op.boundary,
                                w.m_drawRect.bottom);
            CKXRect above = *m_op.curve->GetTitleRect();
            above.bottom = m_op.boundary;
            m_op.curve->SetTitleRect(&above);
            w.InvalRect();
            w.UpdateWnd();
            break;
        }
        case COperation::KindCreateEvent:
            if (m_op.eventCreated && m_op.event) {
                // The null copy sets a new event apart from a changed one, for which the old state
                // is passed.
                if (w.m_handler->EventChange(m_op.curve, m_op.event, nullptr)) {
                    m_op.event->Visible(1);
                } else {
                    CKXEvent* event = m_op.event;
                    // Detached before the removal, so that a ForgetEvent for this event no longer
                    // matches and the rest of m_op stays valid until End.
                    m_op.event = nullptr;
                    w.RemoveCurveEvent(m_op.curve, event);
                }
                w.DrawDynamic();
            } else if (w.m_drawMode == CBaseCurve::History && w.m_enableRefreshLine) {
                MoveRefreshLine(w.HAxisPointToValue(point.x()));
            }
            break;
        case COperation::KindEventStart:
        case COperation::KindEventEnd:
        case COperation::KindMoveEvent:
            if (!w.m_handler->EventChange(m_op.curve, m_op.event, &m_op.eventCopy)) {
                // The copy dates from before the selection. Restoring it whole would lose the
                // selected state, so that state is carried over.
                const int selected = m_op.event->IsSelected();
                *m_op.event = m_op.eventCopy;
                m_op.event->Select(selected);
            }
            m_op.event->Visible(1);
            w.DrawDynamic();
            break;
        case COperation::KindDragCurve:
            // The drag window moved with the held button; its drop ends here.
            if (w.m_tools->IsDragging()) {
                // Leaves without End. A title press that never became a drag goes on to End like a
                // plain click.
                w.OnEndDragCurve();
                return;
            }
            break;
        case COperation::KindMoveLabel:
            ReleaseLabel();
            break;
        // These tools belong to the right button, so releasing the left one must not end them.
        case COperation::KindMagnifier:
        case COperation::KindStraightedge:
        case COperation::KindCallipers:
            return;
        default:
            break;
    }
    End(point);
}

void CGestureController::OnMouseLeave() {
    if (!m_op.inProgress)
        return;
    // Relies on the order of the kinds: KindMagnifier and those after it end like a right button
    // release, those before it like a left one. The last known position stands in, as leaving
    // brings none.
    if (m_op.kind >= COperation::KindMagnifier)
        m_window.OnRButtonUpEvent(0, m_op.last);
    else
        m_window.OnLButtonUpEvent(0, m_op.last);
}

void CGestureController::OnMouseWheel(short delta, QPoint screenPoint) {
    CKXContainer& w = m_window;
    // One wheel notch is 120, so 240 gives 2 steps and -120 gives -1. A delta of 60 gives 0.
    const int steps = delta / 120;
    const QPoint point = ToClient(screenPoint);
    CKXCurve* curve = w.GetCurveByPos(point);
    if (curve && curve->IsPointInTitle(point) && curve->IsZoomEnabled()) {
        int min = 0;
        int max = 0;
        curve->GetVAxisTitleRange(min, max);
        // Preset to the current range, so the curve keeps it unless PreZoomCurve changes the
        // values.
        int newMin = min;
        int newMax = max;
        w.m_handler->PreZoomCurve(curve, steps, point, min, max, newMin, newMax);
        curve->SetVAxisTitleRange(newMin, newMax);
        w.InvalRect();
        w.UpdateWnd();
        w.m_handler->ZoomCurve(curve, newMin, newMax, min, max);
        return;
    }
    // The curve may be null here, and the handler gets the point in screen coordinates.
    if (w.m_drawMode == CBaseCurve::History)
        w.m_handler->MouseWheelOnCurve(curve, screenPoint, steps);
}

void CGestureController::OnContextMenu(QPoint screenPoint) {
    CKXContainer& w = m_window;
    CKXHandler* handler = w.m_handler;
    if (!w.m_tools->IsContextMenuAllowed() || !handler)
        return;
    const QPoint point = ToClient(screenPoint);
    CKXCurve* curve = w.GetCurveByPos(point);
    if (!curve) {
        // Outside the curves the title column and the background have a menu just when no curve is
        // visible. A label's text has one either way. The last argument is 1 for the title column
        // and 0 elsewhere.
        const bool anyVisible = w.FirstVisibleCurve() != nullptr;
        if (!anyVisible && point.x() > w.m_drawRect.left && point.x() < w.m_drawRect.left + w.m_titleWidth) {
            handler->ContextMenuOnCurve(nullptr, screenPoint, 1);
        } else if (CKXLabel* label = LabelOnText(point)) {
            w.SelectLabel(label);
            handler->ContextMenuOnLabel(&w, label, screenPoint);
        } else if (!anyVisible) {
            handler->ContextMenuOnCurve(nullptr, screenPoint, 0);
        }
        return;
    }
    if (curve->IsPointInTitle(point)) {
        w.SelectCurve(curve);
        handler->ContextMenuOnCurve(curve, screenPoint, 1);
        return;
    }
    // The type is tested first because the static_cast is valid for a heart curve alone. Tags come
    // before events, and events before label texts, where they overlap.
    if (curve->GetType() == CKXCurve::TypeHeart) {
        if (auto* tag = static_cast<CKXCurveHeart*>(curve)->IsPointInTag(point)) {
            handler->ContextMenuOnTag(curve, tag, screenPoint);
            return;
        }
    }
    if (CKXEvent* event = curve->IsPointInEvent(point, 0)) {
        CKXCurve* main = curve->GetMainBindCurve(GroupOf(event));
        w.SelectEvent(main, event);
        handler->SelectEvent(main, event);
        handler->ContextMenuOnEvent(main, event, screenPoint);
        return;
    }
    if (CKXLabel* label = LabelOnText(point)) {
        w.SelectLabel(label);
        handler->ContextMenuOnLabel(&w, label, screenPoint);
        return;
    }
    handler->ContextMenuOnCurve(curve, screenPoint, 0);
}

void CGestureController::AdvanceEventEdge(int time) {
    CKXEvent* e = m_op.event;
    // Dragging an edge past the other one swaps their roles: never start > end.
    if (m_op.kind == COperation::KindEventStart) {
        // With an event from 100 to 200 and the start dragged to 250, the event becomes 200 to 250
        // and further moves drag its end. The old end has to be stored as the start before it is
        // overwritten.
        if (time >= e->GetEnd()) {
            e->SetStart(e->GetEnd());
            e->SetEnd(std::min(time, m_op.upper));
            m_op.kind = COperation::KindEventEnd;
        } else {
            e->SetStart(std::max(time, m_op.lower));
        }
    } else {
        // The mirror case: the end of 100 to 200 dragged to 60 gives 60 to 100, and the start is
        // dragged from then on.
        if (time <= e->GetStart()) {
            e->SetEnd(e->GetStart());
            e->SetStart(std::max(time, m_op.lower));
            m_op.kind = COperation::KindEventStart;
        } else {
            e->SetEnd(std::min(time, m_op.upper));
        }
    }
    m_window.m_handler->EventChanging(m_op.curve, e, &m_op.eventCopy);
}

void CGestureController::Advance(QPoint point) {
    // Animate calls this for plain hovering too, when there is nothing to step.
    if (!m_op.inProgress)
        return;
    CKXContainer& w = m_window;
    const int time = w.HAxisPointToValue(point.x());
    switch (m_op.kind) {
        case COperation::KindBoundary:
            // A pointer outside the limits is ignored, not clamped, so the boundary rests at the
            // last accepted y.
            if (point.y() > m_op.lower && point.y() < m_op.upper)
                m_op.boundary = point.y();
            break;
        case COperation::KindCreateEvent: {
            // The fixed end is worked out from the press position at each step, so the pointer may
            // cross it in either direction.
            const int v = w.HAxisPointToValue(m_op.anchor.x());
            // std::clamp needs its limits in order, which min and max ensure. With a press at 100,
            // a lower limit of 80 and the pointer at 60, the event spans 80 to 100.
            const int limited =
                std::clamp(time, std::min(m_op.lower, m_op.upper), std::max(m_op.lower, m_op.upper));
            const int start = std::min(v, limited);
            const int end = std::max(v, limited);
            // Once it exists, the event follows the pointer even down to zero length. Creating it
            // needs start < end.
            if (m_op.event) {
                m_op.event->SetStart(start);
                m_op.event->SetEnd(end);
                w.m_handler->EventChanging(m_op.curve, m_op.event, nullptr);
            } else if (start < end) {
                CKXEvent* event =
                    m_op.curve->AddEvent(m_op.curve->GetDefaultEventGroup(),
                                         static_cast<int>(m_op.curve->GetDefaultEventType()), 0, start, end);
                // If no event could be added, m_op.event stays null and the next move tries again.
                if (event) {
                    event->Visible(0);
                    w.SelectEvent(m_op.curve, event);
                    m_op.event = event;
                    m_op.eventCreated = 1;
                }
            }
            break;
        }
        case COperation::KindEventStart:
        case COperation::KindEventEnd:
            AdvanceEventEdge(time);
            break;
        case COperation::KindMoveEvent: {
            CKXEvent* e = m_op.event;
            if (m_op.curve->GetType() == CKXCurve::TypeStage && e->GetType() == 1) {
                JumpStageEvent(m_op.curve, e, time);
            } else {
                // The span stays; the move stops at the neighbours and the page.
                const long long span = e->GetSpan();
                // Shifts by the distance since the last move: a start of 1000 with the pointer
                // going from 5000 to 5200 becomes 1200. The lower limit is applied last, so it
                // wins where the gap is narrower than the span.
                long long start =
                    static_cast<long long>(e->GetStart()) + time - w.HAxisPointToValue(m_op.last.x());
                start = std::min(start, static_cast<long long>(m_op.upper) - span);
                start = std::max(start, static_cast<long long>(m_op.lower));
                e->SetStart(static_cast<int>(start));
                e->SetEnd(static_cast<int>(start + span));
            }
            w.m_handler->EventChanging(m_op.curve, e, &m_op.eventCopy);
            break;
        }
        case COperation::KindMoveLabel:
            // Times on or beyond the page limits are ignored, so the label stays strictly inside,
            // where LabelOnLine can find it again.
            if (time > w.m_hAxisMin && time < w.m_hAxisMax)
                m_op.label->SetTime(time);
            break;
        case COperation::KindDragCurve:
            w.m_tools->AdvanceDrag(point);
            break;
        case COperation::KindMagnifier:
            w.m_tools->AdvanceMagnifier(point);
            break;
        // Resizing the title, the straightedge and the callipers change no model here; the title
        // width is applied at the release.
        default:
            break;
    }
}

} // namespace QEL::VY7::Curve
