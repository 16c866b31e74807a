/*
 * Draws what moves with the pointer over the finished picture: drag lines, the hidden event or
 * label, the tools and the track line with its clock time. Animate first steps the gesture through
 * Advance, then copies the clean composite into a scratch image, paints on that and presents the
 * changed area. The area joins the present rectangle with the one kept in the gesture's lastRect,
 * which is how the previous feedback disappears. AnimationRect therefore has to cover whatever
 * PaintFeedback draws for the same state.
 */
#include "curve/internal/CGestureFeedback.h"

#include "curve/CKXContainer.h"
#include "curve/internal/CGestureController.h"
#include "curve/internal/CLayerPainter.h"
#include "curve/internal/CSweepScroll.h"
#include "curve/internal/CToolGestures.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace QEL::VY7::Curve {

namespace {

CKXRect Union(const CKXRect& a, const CKXRect& b) {
    // An empty rectangle must not enter the min and max below, or its coordinates would stretch
    // the result.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return CKXRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom));
}

// The inverted rectangle a window shows while something is dragged.
void DrawDragRect(QPainter* dc, const QRect& rect) {
    // XOR with white inverts the pixels beneath. The old mode has to be restored, because more may
    // be painted with the same painter.
    dc->save();
    dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc->fillRect(rect, Qt::white);
    dc->restore();
}

QFont TrackLineFont(int pixelHeight) {
    QFont font;
    // Qt needs a pixel size above zero.
    font.setPixelSize(std::max(pixelHeight, 1));
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    return font;
}

} // namespace

CGestureFeedback::CGestureFeedback(CKXContainer& window)
    : m_window(window), m_trackLineFont(TrackLineFont(14)) {}

// A height of 1200 gives a 20 px font, while 600 would give 10 and is raised to 14.
void CGestureFeedback::AdjustSize(int drawHeight) {
    m_trackLineFont = TrackLineFont(std::max(drawHeight / 60, 14));
}

// Gives the area the feedback touches for this pointer position, cut to the drawing area. It reads
// the gesture's current model, so Advance must have run before.
CKXRect CGestureFeedback::AnimationRect(QPoint point) {
    const CKXContainer& w = m_window;
    const COperation& op = w.m_gestures->Op();
    const CKXRect& draw = w.m_drawRect;
    CKXRect r;
    const int x = point.x();
    if (!op.inProgress) {
        // Wider on the right because the time is written there: its box starts 5 px beside the
        // line and is 40 px wide, which ends within the 50.
        if (w.m_enableTrackLine)
            r = CKXRect(x - 30, draw.top, x + 50, draw.bottom);
        return r.Intersected(draw);
    }
    bool wide = false;
    switch (op.kind) {
        case COperation::KindTitleWidth:
            r = CKXRect(x - 5, draw.top, x + 5, draw.bottom);
            break;
        case COperation::KindBoundary: {
            // The title keeps its old bottom until the release, so the area spans both the old and
            // the dragged position.
            const int old = op.curve->GetTitleRect()->bottom;
            r = CKXRect(draw.left, std::min(old, op.boundary) - 5, draw.left + w.m_titleWidth,
                        std::max(old, op.boundary) + 5);
            break;
        }
        case COperation::KindCreateEvent:
            r = CKXRect(std::min(op.anchor.x(), x) - 10, draw.top, std::max(op.anchor.x(), x) + 10,
                        draw.bottom);
            wide = true;
            break;
        case COperation::KindEventStart:
        case COperation::KindEventEnd:
        case COperation::KindMoveEvent: {
            CKXRect e;
            op.curve->GetEventRect(op.event, &e);
            r = CKXRect(std::min(e.left, x) - 10, draw.top, std::max(e.right, x) + 10, draw.bottom);
            wide = true;
            break;
        }
        // Barely more than a point, as PaintFeedback draws neither a shape nor a track line for
        // this kind.
        case COperation::KindDragCurve:
            r = CKXRect(x - 1, point.y() - 1, x + 1, point.y() + 1);
            break;
        case COperation::KindMoveLabel:
            r = CKXRect(x - 5, draw.top, x + 30, draw.bottom);
            break;
        case COperation::KindMagnifier:
            r = w.m_tools->MagnifierRect(point);
            r.Inflate(1);
            wide = true;
            break;
        case COperation::KindStraightedge:
            r = w.m_tools->StraightedgeRect(point);
            break;
        case COperation::KindCallipers:
            r = w.m_tools->CallipersRect(point);
            break;
        default:
            break;
    }
    // `wide` marks the gestures that keep the track line, so their area grows by the line's own
    // margins. The other kinds suppress the line in PaintFeedback and need no extra room.
    if (wide && w.m_enableTrackLine)
        r = CKXRect(r.left - 30, draw.top, r.right + 50, draw.bottom);
    return r.Intersected(draw);
}

void CGestureFeedback::Animate(QPoint point) {
    CKXContainer& w = m_window;
    COperation& op = w.m_gestures->Op();
    // The gesture's model changes come first, so that the area covers them.
    w.m_gestures->Advance(point);
    CKXRect r;
    w.GetAnimationRect(&r, point);
    // Moving from x 100 to 200 repaints both places: the old one to erase, the new one to draw.
    const CKXRect u = Union(r, op.lastRect);
    if (!u.IsEmpty() && w.m_layers->Ensure()) {
        QImage& scratch = w.m_layers->Scratch();
        {
            // The inner block ends the painter before the scratch image is presented.
            QPainter painter(&scratch);
            // Source mode replaces the scratch pixels, wiping earlier feedback, where blending
            // could let it shine through. Normal blending returns for the feedback itself, clipped
            // to the area that was refreshed.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(u.ToQRect(), w.m_layers->Composite(), u.ToQRect());
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setClipRect(u.ToQRect());
            PaintFeedback(&painter, point);
        }
        w.m_layers->Present(scratch, u);
    }
    // Keeps r and not the union, otherwise the repainted area would grow with every move.
    op.lastRect = r;
}

void CGestureFeedback::PaintFeedback(QPainter* dc, QPoint point) {
    CKXContainer& w = m_window;
    const COperation& op = w.m_gestures->Op();
    const CKXRect& draw = w.m_drawRect;
    const int x = point.x();
    // A hover already stores a kind, but nothing is dragged yet. Treating it as none keeps the
    // drag shapes away until the press.
    const int kind = op.inProgress ? op.kind : COperation::KindNone;
    switch (kind) {
        case COperation::KindTitleWidth:
            DrawDragRect(dc, QRect(x - 1, draw.top, 2, draw.Height()));
            break;
        case COperation::KindBoundary:
            DrawDragRect(dc, QRect(draw.left, op.boundary - 1, w.m_titleWidth, 2));
            break;
        case COperation::KindCreateEvent:
        case COperation::KindEventStart:
        case COperation::KindEventEnd:
        case COperation::KindMoveEvent:
            // A new event is null until the pointer has spanned some time.
            if (op.event)
                op.curve->DrawEventOnBoundCurves(dc, op.event);
            break;
        case COperation::KindMoveLabel:
            w.DrawLabel(dc, op.label);
            break;
        case COperation::KindMagnifier:
        case COperation::KindStraightedge:
        case COperation::KindCallipers:
            w.m_tools->PaintFeedback(dc, point);
            break;
        default:
            break;
    }
    if (!w.m_enableTrackLine)
        return;
    // No track line while resizing, dragging a curve or a label, or measuring,
    // nor over the title column.
    if (kind == COperation::KindTitleWidth || kind == COperation::KindBoundary ||
        kind == COperation::KindDragCurve || kind == COperation::KindMoveLabel ||
        kind == COperation::KindStraightedge || kind == COperation::KindCallipers)
        return;
    // The extra 3 px match the zone in which OnSetCursor offers to resize the title. During an
    // event drag or with the magnifier this limit does not apply.
    if (kind == COperation::KindNone && x <= draw.left + w.m_titleWidth + 3)
        return;
    PaintTrackLine(dc, point);
}

void CGestureFeedback::PaintTrackLine(QPainter* dc, QPoint point) {
    const CKXContainer& w = m_window;
    const int x = point.x();
    long long t = w.HAxisPointToValue(x);
    // Rounds down to a multiple of 1000 on both sides of zero: 1999 gives 1000 and -1500 gives
    // -2000. Plain division would round negative times up towards zero.
    t = t >= 0 ? t / 1000 * 1000 : -((-t + 999) / 1000 * 1000);
    // Right of the sweep the picture is one page older.
    if (w.m_drawMode == CBaseCurve::Realtime && t > w.m_refreshLine)
        t -= static_cast<long long>(w.m_sweep->Deviation()) + w.GetHAxisSpan();
    // The time was shifted in long long, so it is brought back into the int range before the cast.
    const double date = w.GetDateTime(static_cast<int>(std::clamp<long long>(t, INT_MIN, INT_MAX)));
    // These values stay, and are shown as -1, when the date is negative or not finite.
    int hour = -1;
    int minute = -1;
    int second = -1;
    if (std::isfinite(date) && date >= 0) {
        // The fraction of the date is the time of day: 0.75 gives 64800 seconds, shown as 18h 00m
        // 00s. Rounding can reach 86400 just before midnight, which the remainder turns into 0.
        const long long total = std::llround((date - std::floor(date)) * 86400.0) % 86400;
        hour = static_cast<int>(total / 3600);
        minute = static_cast<int>(total / 60 % 60);
        second = static_cast<int>(total % 60);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02dh\n%02dm\n%02ds", hour, minute, second);
    dc->save();
    dc->setPen(QPen(CKXColor::ToQColor(w.m_trackLineColor), 1));
    dc->drawLine(x, w.m_drawRect.top, x, w.m_drawRect.bottom);
    dc->setFont(m_trackLineFont);
    const int mid = (w.m_drawRect.top + w.m_drawRect.bottom) / 2;
    dc->drawText(QRect(x + 5, mid, 40, 70), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 QString::fromUtf8(text));
    dc->restore();
}

} // namespace QEL::VY7::Curve
