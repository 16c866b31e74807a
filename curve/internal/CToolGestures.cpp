/*
 * Runs the right-button tools and the dragging of a curve row. A press fills the operation shared
 * with the gesture controller, pointer moves update the range, tip or drag window, and the release
 * turns the result into lasting state and clears the operation. While a gesture runs PaintFeedback
 * draws it; afterwards PaintShownTool draws what stays, for as long as m_toolCurve is set. Lasting
 * positions are kept as axis values rather than pixels, so they are converted again at each paint.
 * The magnifier and drag windows are created on first use and then reused.
 */
#include "curve/internal/CToolGestures.h"

#include "curve/CKXContainer.h"
#include "curve/CKXContainerMagnifier.h"
#include "curve/internal/CDragCurveDlg.h"
#include "curve/internal/CGestureController.h"
#include "curve/internal/CLayerPainter.h"
#include "curve/internal/CMagnifierDlg.h"
#include "curve/internal/CSweepScroll.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace QEL::VY7::Curve {

namespace {
CKXRect Ordered(QPoint a, QPoint b) {
    return CKXRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                   std::max(a.y(), b.y()));
}

// An empty rectangle adds nothing, so an absent tip does not stretch the result towards the
// origin.
CKXRect Union(const CKXRect& a, const CKXRect& b) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return CKXRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom));
}

// Limits the magnifier only; the straightedge and callipers take a curve without asking for its
// type.
bool Measurable(const CKXCurve* curve) {
    const auto type = curve->GetType();
    return type == CKXCurve::TypeWaveform || type == CKXCurve::TypeDiscrete || type == CKXCurve::TypeHeart;
}
} // namespace

// The same font measures the tip in PlaceCallipersTip and draws it in PaintFeedback; with two
// different fonts the text could outgrow its box.
CToolGestures::CToolGestures(CKXContainer& window) : m_window(window) {
    m_callipersFont.setPixelSize(12);
}

// Defined here because the header only forward-declares the two window classes, and unique_ptr
// needs the complete types to delete them.
CToolGestures::~CToolGestures() = default;

// Compares addresses without touching the curve. After this PaintShownTool has nothing to draw, so
// the pointer is not followed once the curve is gone.
void CToolGestures::Forget(const CKXCurve* curve) {
    if (m_toolCurve == curve)
        m_toolCurve = nullptr;
}

void CToolGestures::SetTool(int tool) {
    if (tool == m_tool)
        return;
    // Noted before the state changes, so that a redraw is requested only if a drawing was really
    // on show.
    const bool shown = m_toolCurve != nullptr;
    m_tool = tool;
    // Leaving a tool whose drawing is shown clears it.
    if (shown) {
        m_toolCurve = nullptr;
        m_window.DrawDynamic();
    }
}

int CToolGestures::StraightedgeRange(const CKXCurve* curve) const {
    // Without a curve the span of the window decides.
    const int span = curve ? curve->GetHAxisSpan() : m_window.GetHAxisSpan();
    return span < 60000 ? 1000 : 10000;
}

int CToolGestures::StraightedgeLength(const CKXCurve* curve) const {
    // A zero span would divide by zero below, so such a curve has a straightedge of length 0.
    if (!curve || curve->GetHAxisSpan() == 0)
        return 0;
    // The product of pixels and milliseconds is formed in 64 bits. A plot 1000 pixels wide showing
    // 30000 ms gives 1000 * 1000 / 30000 = 33 pixels for the one-second straightedge.
    const long long width = static_cast<long long>(curve->GetDrawRect()->Width()) - curve->GetTitleWidth();
    return static_cast<int>(width * StraightedgeRange(curve) / curve->GetHAxisSpan());
}

namespace {
// Height in pixels of the straightedge's bar of `height` value units on the curve.
int BarHeight(const CKXCurve* curve, int height) {
    // Scales value units to the height of the curve's title rectangle: with 200 pixels for a value
    // range of 400, a height of 100 becomes 50 pixels. An empty value range gives 0 instead of a
    // division by zero.
    const long long vRange = static_cast<long long>(curve->GetVAxisTitleMax()) - curve->GetVAxisTitleMin();
    return vRange == 0
               ? 0
               : static_cast<int>(curve->GetTitleRect()->Height() * static_cast<long long>(height) / vRange);
}
} // namespace

// Encloses everything DrawStraightedge paints for the current operation, with a few pixels to
// spare, so it has to grow along with any change to the lines drawn there. A negative bar height
// counts as 0, since no bar is drawn then. The operation must have a curve.
CKXRect CToolGestures::StraightedgeRect(QPoint point) const {
    const CKXCurve* curve = m_window.m_gestures->Op().curve;
    const int f = BarHeight(curve, m_straightedgeHeight);
    return CKXRect(point.x() - 10, point.y() - std::max(f, 0) - 5, point.x() + StraightedgeLength(curve) + 5,
                   point.y() + 10);
}

void CToolGestures::DrawStraightedge(QPainter* dc, int x, int y, CKXCurve* curve) const {
    if (!curve)
        return;
    const int length = StraightedgeLength(curve);
    const int f = BarHeight(curve, m_straightedgeHeight);
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    // Shows on any background, as the merge of the pen's inverse did.
    dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // White has all colour bits set, so the XOR inverts whatever lies beneath the line.
    dc->setPen(QPen(Qt::white, 1));
    dc->drawLine(x - 6, y, x + length, y);
    if (f > 0) {
        dc->drawLine(x, y - f + 1, x, y + 6);
        dc->drawLine(x - 4, y - f, x + 5, y - f);
    } else {
        dc->drawLine(x, y + 1, x, y + 6);
    }
    // Four ticks part the length into fifths: 33 pixels give offsets 6, 13, 19 and 26. They start
    // one pixel below the base line, because a pixel drawn twice with XOR would return to the
    // background.
    for (int k = 1; k <= 4; ++k) {
        const int tx = x + length * k / 5;
        dc->drawLine(tx, y + 1, tx, y + 4);
    }
    dc->drawLine(x + length, y + 1, x + length, y + 6);
    dc->restore();
}

// Does more than return a rectangle: it refreshes the text and the tip that PaintFeedback draws,
// so it has to run for the new pointer position before that paint. The handler gets the anchor and
// the pointer as axis values of the operation's curve, which must be set. The result covers line
// and tip together, with a margin.
CKXRect CToolGestures::CallipersRect(QPoint point) {
    const COperation& op = m_window.m_gestures->Op();
    CKXCurve* c = op.curve;
    m_callipersText.clear();
    m_window.m_handler->Callipers(c, c->HAxisPointToValue(op.anchor.x()), c->VAxisPointToValue(op.anchor.y()),
                                  c->HAxisPointToValue(point.x()), c->VAxisPointToValue(point.y()),
                                  m_callipersText);
    // Needs the new text, as the width of the tip is measured from it.
    PlaceCallipersTip(point);
    CKXRect r = Union(Ordered(op.anchor, point), m_callipersTip);
    r.left -= 5;
    r.right += 5;
    r.top -= 10;
    r.bottom += 10;
    return r;
}

void CToolGestures::PlaceCallipersTip(QPoint point) {
    const QPoint anchor = m_window.m_gestures->Op().anchor;
    const CKXRect& draw = m_window.m_drawRect;
    const QFontMetrics metrics(m_callipersFont);
    const int w = metrics.horizontalAdvance(QString::fromStdString(m_callipersText));
    const int h = metrics.height();
    const int dx = point.x() - anchor.x();
    const int dy = point.y() - anchor.y();
    const int d = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    // The distance is cut to whole pixels and is 0 only with the pointer on the anchor. The tip is
    // then emptied, which PaintFeedback reads as no tip, and the divisions by d below are avoided.
    if (d < 1) {
        m_callipersTip = CKXRect();
        return;
    }
    // Moves the tip 15 pixels past the pointer in the direction of the drag. With dx 30 and dy 40,
    // d is 50 and the offset is 9 across and 12 down.
    int left = point.x() + 15 * dx / d;
    int top = point.y() + 15 * dy / d;
    // For a drag to the left or upwards the tip moves over by its own size, so it lies beyond the
    // pointer and not back over the measured line. A level drag puts it above.
    if (dx < 0)
        left -= w;
    if (dy <= 0)
        top -= h;
    CKXRect r(left, top, left + w + 2, top + h + 3);
    // Shifted, not clipped, into the draw rectangle.
    if (r.right > draw.right) {
        r.left -= r.right - draw.right;
        r.right = draw.right;
    }
    // Tested after the right edge, so a tip wider than the draw rectangle keeps its beginning in
    // view and runs out on the right. The vertical pair favours the top in the same way.
    if (r.left < draw.left) {
        r.right += draw.left - r.left;
        r.left = draw.left;
    }
    if (r.bottom > draw.bottom) {
        r.top -= r.bottom - draw.bottom;
        r.bottom = draw.bottom;
    }
    if (r.top < draw.top) {
        r.bottom += draw.top - r.top;
        r.top = draw.top;
    }
    m_callipersTip = r;
}

void CToolGestures::GetMagnifierRange(int& start, int& end) const {
    start = m_magnifierStart;
    end = m_magnifierEnd;
}

CKXContainerMagnifier* CToolGestures::Magnifier() const {
    return m_magnifier.get();
}

int CToolGestures::IsMagnifierVisible() const {
    return m_magnifier && m_magnifier->isVisible() ? 1 : 0;
}

// Works for drags in either direction by ordering anchor and pointer first. With the plot starting
// at 160, an anchor at 400 and a pointer at 100 give columns 160 to 400. If both lie left of the
// plot, the right edge is raised to the left one, giving zero width instead of a negative one.
CKXRect CToolGestures::MagnifierRect(QPoint point) const {
    const COperation& op = m_window.m_gestures->Op();
    const CKXCurve* curve = op.curve;
    if (!curve)
        return CKXRect();
    // From the anchor to the pointer, within the curve's plot.
    const int plotLeft = m_window.m_drawRect.left + m_window.m_titleWidth;
    const CKXRect* band = curve->GetTitleRect();
    const int left = std::max(std::min(op.anchor.x(), point.x()), plotLeft);
    const int right = std::min(std::max(op.anchor.x(), point.x()), curve->GetDrawRect()->right);
    return CKXRect(left, band->top, std::max(left, right), band->bottom);
}

// Stores the region as axis values for DrawMagnifierRgn to turn back into pixels. The operation
// must have a curve here, although MagnifierRect itself tolerates none.
void CToolGestures::AdvanceMagnifier(QPoint point) {
    const CKXCurve* curve = m_window.m_gestures->Op().curve;
    const CKXRect r = MagnifierRect(point);
    m_magnifierStart = curve->HAxisPointToValue(r.left);
    m_magnifierEnd = curve->HAxisPointToValue(r.right);
}

void CToolGestures::DrawMagnifierRgn(QPainter* dc, CKXCurve* curve) const {
    if (!curve)
        return;
    const CKXRect* band = curve->GetTitleRect();
    const CKXRect r(curve->HAxisValueToPoint(m_magnifierStart), band->top,
                    curve->HAxisValueToPoint(m_magnifierEnd), band->bottom);
    m_window.SemiTransparentRect(dc, &r, 0x000000, 127);
}

// Callipers have no branch here: their line and tip exist only during the gesture.
void CToolGestures::PaintShownTool(QPainter* dc) const {
    if (!m_toolCurve || !m_toolCurve->IsVisible())
        return;
    if (m_tool == CKXContainer::Straightedge) {
        QPoint at;
        // The anchor is a time and value, so the straightedge moves with its curve when the axis
        // scrolls or is rescaled.
        m_toolCurve->ValueToPoint(m_straightedgeAnchor, at);
        m_window.DrawStraightedge(dc, at.x(), at.y(), m_toolCurve);
    } else if (m_tool == CKXContainer::Magnifier) {
        m_window.DrawMagnifierRgn(dc, m_toolCurve);
    }
}

// The pointer matters for the straightedge and the callipers; the magnifier region comes from the
// range last stored by AdvanceMagnifier, and the callipers' tip from CallipersRect.
void CToolGestures::PaintFeedback(QPainter* dc, QPoint point) const {
    const COperation& op = m_window.m_gestures->Op();
    switch (op.kind) {
        case COperation::KindMagnifier:
            m_window.DrawMagnifierRgn(dc, op.curve);
            break;
        case COperation::KindStraightedge:
            m_window.DrawStraightedge(dc, point.x(), point.y(), op.curve);
            break;
        case COperation::KindCallipers:
            dc->save();
            dc->setRenderHint(QPainter::Antialiasing, true);
            dc->setPen(QPen(CKXColor::ToQColor(m_window.GetReverseColor(m_window.m_backgroundColor)), 1));
            dc->drawLine(op.anchor, point);
            dc->restore();
            if (!m_callipersTip.IsEmpty()) {
                dc->save();
                dc->setPen(Qt::black);
                dc->setBrush(Qt::white);
                // QPainter draws a one-pixel outline one pixel beyond the given width and height,
                // so the sizes are reduced to keep the border inside the tip.
                dc->drawRect(m_callipersTip.left, m_callipersTip.top, m_callipersTip.Width() - 1,
                             m_callipersTip.Height() - 1);
                dc->setFont(m_callipersFont);
                dc->drawText(QPoint(m_callipersTip.left + 2,
                                    m_callipersTip.top + 3 + QFontMetrics(m_callipersFont).ascent()),
                             QString::fromStdString(m_callipersText));
                dc->restore();
            }
            break;
        default:
            break;
    }
}

// Starts a gesture only if none is running, the window is not scrolling by itself and it shows
// history. The kind and curve set here decide what PaintFeedback and OnRButtonUp do later.
void CToolGestures::OnRButtonDown(QPoint point) {
    CKXContainer& w = m_window;
    COperation& op = w.m_gestures->Op();
    if (op.inProgress || w.m_sweep->IsAutoScrolling() || w.m_drawMode != CBaseCurve::History)
        return;
    CKXCurve* curve = w.GetCurveByPos(point);
    const bool onBody = curve && !curve->IsPointInTitle(point);
    switch (m_tool) {
        case CKXContainer::Magnifier:
            if (onBody && Measurable(curve)) {
                op.inProgress = 1;
                op.kind = COperation::KindMagnifier;
                op.curve = curve;
                // Cleared before DrawDynamic, so the drawing left by the previous gesture
                // disappears as the new one begins.
                m_toolCurve = nullptr;
                w.DrawDynamic();
            }
            break;
        case CKXContainer::Straightedge:
            if (onBody) {
                op.inProgress = 1;
                op.kind = COperation::KindStraightedge;
                op.curve = curve;
                // Has to come before m_toolCurve is cleared: pressing again on the same curve
                // keeps its height, and another curve asks the handler for a new one.
                if (curve != m_toolCurve)
                    w.m_handler->StraightedgeHeight(curve, m_straightedgeHeight);
                m_toolCurve = nullptr;
                w.DrawDynamic();
                // Set ahead of the shared assignment at the end, because DrawAnimation is called
                // before that is reached.
                op.anchor = point;
                op.last = point;
                w.DrawAnimation(point);
            }
            break;
        case CKXContainer::Callipers:
            if (point.x() > w.m_drawRect.left + w.m_titleWidth) {
                // Callipers take the nearest curve, so the press need not hit a row exactly, only
                // lie right of the title column.
                if (CKXCurve* nearest = w.GetNearestCurve(point)) {
                    op.inProgress = 1;
                    op.kind = COperation::KindCallipers;
                    op.curve = nearest;
                }
            }
            break;
        default:
            break;
    }
    // Also reached when no tool accepted the press, so the points are updated without a gesture
    // being started.
    op.anchor = point;
    op.last = point;
}

// First assumes that a menu may open only if no gesture was running; the cases below allow it
// again where the gesture turned out to be a mere click.
void CToolGestures::OnRButtonUp(QPoint point) {
    CKXContainer& w = m_window;
    COperation& op = w.m_gestures->Op();
    m_contextMenuAllowed = op.inProgress ? 0 : 1;
    if (!op.inProgress)
        return;
    switch (op.kind) {
        case COperation::KindMagnifier: {
            CKXCurve* curve = op.curve;
            const CKXRect r = MagnifierRect(point);
            const int start = curve->HAxisPointToValue(r.left);
            const int end = curve->HAxisPointToValue(r.right);
            // A click or a drag outside the plot gives equal ends. That closes the magnifier and
            // lets the menu open.
            if (start < end) {
                m_toolCurve = curve;
                w.ShowMagnifier(curve, start, end);
            } else {
                w.HideMagnifier();
                m_contextMenuAllowed = 1;
            }
            break;
        }
        case COperation::KindStraightedge:
            // The curve under the release counts, which may be another row than the one pressed.
            // The press cleared m_toolCurve, so the height is asked for again here. Released over
            // no curve, the straightedge does not stay.
            if (CKXCurve* curve = w.GetCurveByPos(point)) {
                curve->PointToValue(point, m_straightedgeAnchor);
                if (curve != m_toolCurve) {
                    m_toolCurve = curve;
                    w.m_handler->StraightedgeHeight(curve, m_straightedgeHeight);
                }
            }
            break;
        case COperation::KindCallipers:
            // A click without a measure leaves the menu to open.
            if (point == op.anchor)
                m_contextMenuAllowed = 1;
            break;
        default:
            // Leaves an operation of another kind, such as the dragging of a row, in progress: it
            // must not reach the Clear below.
            return;
    }
    // The gesture ends before the two redraws, so that they show the settled tool and not its
    // feedback.
    op.Clear();
    m_callipersTip = CKXRect();
    w.DrawDynamic();
    w.DrawAnimation(point);
}

// Shows one curve in a window that is built once and reused. The fixed options are set only at
// creation; background, title, limits, curve and range are renewed on each call. The limits are
// set before the range that has to lie in them, and the handler is called once the copy is in
// place.
void CToolGestures::ShowMagnifier(CKXCurve* curve, int start, int end) {
    if (!curve)
        return;
    CKXContainer& w = m_window;
    const bool created = !m_magnifier;
    if (created) {
        m_magnifier = std::make_unique<CMagnifierDlg>(&w);
        m_magnifier->SetTool(CKXContainer::Callipers);
        m_magnifier->SetHAxisBase(w.m_hAxisBase);
        m_magnifier->EnableTitle(1);
        m_magnifier->EnableLabel(0);
        m_magnifier->EnableTooltip(0);
        m_magnifier->EnableTrackLine(0);
        m_magnifier->EnableRefreshLine(0);
        m_magnifier->EnableMoveCurve(0);
        m_magnifier->EnableEvent(0);
        m_magnifier->EnableDrawTime(0);
        m_magnifier->EnableDrawStage(0);
    } else {
        int count = 0;
        CKXCurve* const* curves = m_magnifier->GetAllCurves(count);
        // Each call adds one curve, so removing the first leaves the window empty for the next
        // copy.
        if (count > 0)
            m_magnifier->RemoveCurve(curves[0]->GetID());
    }
    m_magnifier->SetBackgroundColor(w.m_backgroundColor);
    m_magnifier->setWindowTitle(QString::fromStdString(curve->GetMainTitleText()));
    m_magnifier->SetHAxisLimit(curve->GetHAxisMin(), curve->GetHAxisMax());
    // A copy of the curve without selection, points and events, that takes no edits.
    std::unique_ptr<CKXCurve> copy(curve->Clone(
        CKXCurve::kCloneNoPoints | CKXCurve::kCloneNoEvents | CKXCurve::kCloneNoSelection, nullptr));
    for (int g = 0; g < CKXCurve::kEventGroupCount; ++g) {
        copy->EnableAddEvent(static_cast<CKXCurve::EventGroups>(g), 0);
        copy->EnableChangeEvent(static_cast<CKXCurve::EventGroups>(g), 0);
    }
    // Keeps a plain pointer, as the unique_ptr is empty after the move and the handler still needs
    // the copy.
    CKXCurve* shown = copy.get();
    m_magnifier->AdoptCurve(std::move(copy));
    m_magnifier->SetHAxisRange(start, end);
    m_magnifier->RecalculateCurves();
    w.m_handler->Magnifier(curve, shown, curve->GetHAxisMin(), curve->GetHAxisMax());
    m_magnifierStart = start;
    m_magnifierEnd = end;
    const CKXRect& draw = w.m_drawRect;
    QWidget* wnd = w.GetDrawWnd();
    // Placed only when created, over the left upper part of the plot; later calls leave position
    // and size as they are. It takes half the draw rectangle but at least 100 by 60: 1000 by 80
    // gives 500 by 60.
    if (created && wnd) {
        const QPoint corner = wnd->mapToGlobal(QPoint(draw.left + w.m_titleWidth, draw.top));
        m_magnifier->setGeometry(corner.x(), corner.y(), std::max(draw.Width() / 2, 100),
                                 std::max(draw.Height() / 2, 60));
    } else if (created) {
        m_magnifier->resize(std::max(draw.Width() / 2, 100), std::max(draw.Height() / 2, 60));
    }
    m_magnifier->show();
    m_magnifier->InvalRect();
}

void CToolGestures::HideMagnifier() {
    if (m_magnifier)
        m_magnifier->hide();
}

// The shaded region goes with the window. With no tool curve there is nothing to erase and the
// redraw is saved.
void CToolGestures::OnMagnifierHide() {
    if (!m_toolCurve)
        return;
    m_toolCurve = nullptr;
    m_window.DrawDynamic();
}

void CToolGestures::OnMagnifierRangeChange(int start, int end) {
    if (start == m_magnifierStart || end == m_magnifierEnd)
        return;
    m_magnifierStart = start;
    m_magnifierEnd = end;
    if (!m_window.m_sweep->IsAutoScrolling())
        m_window.DrawDynamic();
}

QWidget* CToolGestures::DragWindow() const {
    return m_dragWindow.get();
}

// The visibility of the window is the drag state itself, so the object can be kept for the next
// drag.
bool CToolGestures::IsDragging() const {
    return m_dragWindow && m_dragWindow->isVisible();
}

// Handles both the start and the motion of a drag. The row's picture is copied from the window
// image once Ensure has succeeded; IsDragging is then asked again, so the move that opens the
// window also positions it.
void CToolGestures::AdvanceDrag(QPoint point) {
    CKXContainer& w = m_window;
    const COperation& op = w.m_gestures->Op();
    // The drag starts as soon as the pointer leaves the press point.
    if (!IsDragging() && point != op.anchor && w.m_layers->Ensure()) {
        const CKXRect* title = op.curve->GetTitleRect();
        const CKXRect band(op.curve->GetDrawRect()->left, title->top, op.curve->GetDrawRect()->right,
                           title->bottom);
        w.BeginDragCurve(op.curve, w.m_layers->WindowImage().copy(band.ToQRect()));
    }
    // The band follows the held button like a window moved by its caption.
    if (IsDragging()) {
        QWidget* wnd = w.GetDrawWnd();
        m_dragWindow->FollowCursor(wnd ? wnd->mapToGlobal(point) : point);
    }
}

void CToolGestures::BeginDragCurve(CKXCurve* curve, const QImage& picture) {
    CKXContainer& w = m_window;
    COperation& op = w.m_gestures->Op();
    if (!m_dragWindow)
        m_dragWindow = std::make_unique<CDragCurveDlg>(&w);
    // A call while the window is visible cancels: it hides the window and drops the operation.
    if (m_dragWindow->isVisible()) {
        m_dragWindow->hide();
        op.Clear();
        return;
    }
    const CKXRect* title = curve->GetTitleRect();
    const QPoint corner(curve->GetDrawRect()->left, title->top);
    QWidget* wnd = w.GetDrawWnd();
    const QPoint screenCorner = wnd ? wnd->mapToGlobal(corner) : corner;
    // The difference is the grip inside the picture: a press at (50, 230) on a row with corner
    // (10, 200) gives (40, 30).
    m_dragWindow->Init(picture, op.anchor - corner, CKXColor::ToQColor(w.m_backgroundColor).rgb());
    m_dragWindow->setGeometry(screenCorner.x(), screenCorner.y(), picture.width(), picture.height());
    m_dragWindow->show();
}

void CToolGestures::OnEndDragCurve() {
    CKXContainer& w = m_window;
    COperation& op = w.m_gestures->Op();
    // Meaningful only while a curve is being dragged.
    if (!IsDragging() || op.kind != COperation::KindDragCurve || !op.curve) {
        if (m_dragWindow)
            m_dragWindow->hide();
        return;
    }
    // Curve and geometry are read before Clear and hide, as everything below depends on them.
    CKXCurve* dragged = op.curve;
    op.Clear();
    const QRect screen = m_dragWindow->geometry();
    m_dragWindow->hide();
    QWidget* wnd = w.GetDrawWnd();
    const QPoint p1 = wnd ? wnd->mapFromGlobal(screen.topLeft()) : screen.topLeft();
    // A second probe a third of the title width further right, 53 pixels for a width of 160, so a
    // window pushed slightly past the left edge still finds its target row.
    const QPoint p2 = p1 + QPoint(w.m_titleWidth / 3, 0);
    const QPoint bottomLeft = p1 + QPoint(0, screen.height() - 1);
    if (w.m_drawRect.Contains(p1) || w.m_drawRect.Contains(p2)) {
        // The dragged row is skipped, as it would otherwise match itself after a short drag. The
        // first hit ends the walk, so the order is not followed further after the move has changed
        // it.
        for (CKXCurve* c : w.Order()) {
            if (c == dragged || !c->IsVisible())
                continue;
            if (c->GetTitleRect()->Contains(p1) || c->GetTitleRect()->Contains(p2)) {
                w.MoveCurve(dragged->GetID(), c->GetID());
                break;
            }
        }
    } else if (CKXCurve* first = w.FirstVisibleCurve();
               first && first->GetTitleRect()->Contains(bottomLeft)) {
        // Dropped at the top: the curve becomes the first.
        if (first != dragged) {
            w.MoveCurve(dragged->GetID(), first->GetID());
            w.MoveCurve(first->GetID(), dragged->GetID());
        }
    } else {
        // Dropped outside: a main curve of a binding is only hidden.
        const int remove = dragged->IsMainBindCurve() ? 0 : 1;
        // The handler learns whether removal or hiding is planned, and by returning 0 leaves the
        // curve where it was.
        if (w.m_handler->RemoveCurve(dragged, remove)) {
            if (remove)
                w.RemoveCurve(dragged->GetID());
            else
                w.HideCurve(dragged->GetID());
        }
    }
    w.m_gestures->SetCursor(Qt::ArrowCursor);
}

} // namespace QEL::VY7::Curve
