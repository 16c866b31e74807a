/*
 * Builds the picture of a curve window in off-screen images, so that small changes need no full
 * redraw. A full paint renews the static layer if it is invalid, redraws the composite and copies
 * it out; a printer skips the images. Strips and title updates change the composite directly and
 * hand an area to Present, which copies it to the window picture and records it, so that the next
 * PaintWindow can show it without drawing. Auto-scroll frames also reuse a transparent layer
 * holding just the curves. The layers share the window's coordinates, and Ensure must succeed
 * before they are drawn on.
 */
#include "curve/internal/CLayerPainter.h"

#include "curve/CKXContainer.h"
#include "curve/internal/CAxisPainter.h"
#include "curve/internal/CPixelTarget.h"
#include "curve/internal/CSweepScroll.h"
#include "curve/internal/CToolGestures.h"

#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace QEL::VY7::Curve {

namespace {

// A size of zero or less gives a null image. The pixels of a new layer are undefined, so it has to
// be filled or fully painted before it is shown.
QImage NewLayer(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    if (width <= 0 || height <= 0)
        return QImage();
    return QImage(width, height, format);
}

// Copies the area of an opaque picture into what the painter draws on: row
// by row where the painter allows it, else through the painter.
void Blit(QPainter* dc, const QImage& source, const QRect& area) {
    if (area.isEmpty() || source.isNull())
        return;
    CPixelTarget target(dc);
    if (target.CopyOpaque(source, area))
        return;
    dc->save();
    // Source mode replaces the target pixels instead of blending with them, matching the direct
    // row copy.
    dc->setCompositionMode(QPainter::CompositionMode_Source);
    dc->drawImage(area, source, area);
    dc->restore();
}

} // namespace

CLayerPainter::CLayerPainter(CKXContainer& window) : m_owner(window) {}

bool CLayerPainter::Ensure() {
    const CKXRect& rect = m_owner.m_drawRect;
    // The layers reach from the window's origin to the right and bottom edges, so drawing needs no
    // offset: a rectangle from 10 to 810 gives layers 810 wide, not 800.
    const int width = rect.right;
    const int height = rect.bottom;
    if (rect.IsEmpty() || width <= 0 || height <= 0)
        return false;
    const QSize size(width, height);
    if (m_static.size() != size) {
        m_static = NewLayer(width, height);
        // The new image has no content yet, so the flag must fall with it or the next composite
        // would be built on undefined pixels.
        m_staticValid = false;
    }
    if (m_composite.size() != size)
        m_composite = NewLayer(width, height);
    if (m_scratch.size() != size)
        m_scratch = NewLayer(width, height);
    if (m_window.size() != size) {
        m_window = NewLayer(width, height);
        m_window.fill(CKXColor::ToQColor(m_owner.m_backgroundColor));
    }
    return true;
}

void CLayerPainter::Resize(int cx, int cy) {
    // The curve layer is replaced here just during auto-scroll; at other times ShiftCurveLayer
    // notices the size mismatch when it next runs.
    if (m_owner.m_sweep->IsAutoScrolling()) {
        m_curveLayerInvalid = true;
        m_curves = NewLayer(cx, cy, QImage::Format_ARGB32_Premultiplied);
    }
    m_scratch = NewLayer(cx, cy);
    m_static = NewLayer(cx, cy);
    m_staticValid = false;
    // The old picture stays on show until the next paint.
    const QImage old = m_composite;
    m_composite = NewLayer(cx, cy);
    m_window = NewLayer(cx, cy);
    if (!m_composite.isNull()) {
        m_composite.fill(CKXColor::ToQColor(m_owner.m_backgroundColor));
        if (!old.isNull()) {
            QPainter painter(&m_composite);
            painter.drawImage(QPoint(0, 0), old);
        }
        m_window = m_composite.copy();
    }
}

void CLayerPainter::RequestComposite() {
    // Without this flag PaintWindow would show an area already in m_presented as it is, and the
    // requested change would not appear.
    m_compositeStale = true;
    if (QWidget* wnd = m_owner.GetDrawWnd())
        wnd->update(m_owner.m_drawRect.ToQRect());
}

void CLayerPainter::RenewStatic() {
    QPainter painter(&m_static);
    m_owner.DrawStatic(&painter);
    m_staticValid = true;
}

void CLayerPainter::RenewComposite() {
    QPainter painter(&m_composite);
    m_owner.DrawDynamic(&painter);
    // Any renewal answers a pending request, even if just part of it is then presented:
    // PaintWindow still redraws when asked for an area outside m_presented.
    m_compositeStale = false;
}

void CLayerPainter::Draw(QPainter* dc) {
    if (!dc)
        return;
    if (CBaseCurve::IsPrinting(dc)) {
        // Paper gets lines and text, not a picture of the screen.
        PaintStatic(dc);
        PaintDynamicContent(dc);
        return;
    }
    if (!Ensure())
        return;
    if (!m_staticValid)
        RenewStatic();
    RenewComposite();
    Blit(dc, m_composite, m_owner.m_drawRect.ToQRect());
}

// The drawing order decides what covers what. In history mode the curves belong to this layer; in
// the other modes PaintDynamicContent draws them on each renewal, so just their backgrounds are
// put here.
void CLayerPainter::PaintStatic(QPainter* dc) {
    CKXContainer& w = m_owner;
    w.DrawBackground(dc);
    if (w.m_drawMode == CBaseCurve::History) {
        if (w.m_enableDrawStage)
            w.DrawStage(dc);
        for (CKXCurve* c : w.Order()) {
            if (!c->IsVisible())
                continue;
            if (c->IsDrawBackgroundEnabled())
                c->DrawBackground(dc);
            c->DrawCurve(dc);
        }
        // After the curves: the time axis band is opaque.
        if (w.m_enableDrawTime && !w.Order().empty())
            w.Order().front()->DrawTime(dc);
        // A static redraw during auto-scroll makes the next ShiftCurveLayer draw the whole plot
        // again instead of moving the kept pixels.
        if (w.m_sweep->IsAutoScrolling())
            m_curveLayerInvalid = true;
    } else {
        for (CKXCurve* c : w.Order())
            if (c->IsVisible() && c->IsDrawBackgroundEnabled())
                c->DrawBackground(dc);
    }
}

// Needs a valid static layer. Copying it first wipes the labels, events and titles of the previous
// composite.
void CLayerPainter::PaintDynamic(QPainter* dc) {
    Blit(dc, m_static, m_owner.m_drawRect.ToQRect());
    PaintDynamicContent(dc);
}

void CLayerPainter::PaintDynamicContent(QPainter* dc) {
    CKXContainer& w = m_owner;
    w.DrawLabel(dc);
    if (w.m_drawMode == CBaseCurve::History) {
        for (CKXCurve* c : w.Order())
            if (c->IsVisible())
                c->DrawEventsInView(dc);
        w.m_tools->PaintShownTool(dc);
    } else {
        for (CKXCurve* c : w.Order())
            if (c->IsVisible())
                c->DrawCurve(dc);
    }
    // A separate pass after all the curves, so that no curve is drawn over the title or scale of
    // another.
    for (CKXCurve* c : w.Order()) {
        if (!c->IsVisible())
            continue;
        c->DrawTitle(dc);
        c->DrawScale(dc);
        c->DrawState(dc);
    }
    if (w.m_enableRefreshLine)
        w.DrawRefreshLine(dc);
}

void CLayerPainter::ShowDynamic(const CKXRect& rect) {
    if (!Ensure())
        return;
    if (!m_staticValid)
        RenewStatic();
    RenewComposite();
    Present(m_composite, rect);
}

// Draws over the existing composite without renewing it, then presents just the title column.
// Curves and labels keep their last state.
void CLayerPainter::ShowTitles() {
    if (!Ensure())
        return;
    CKXContainer& w = m_owner;
    {
        QPainter painter(&m_composite);
        for (CKXCurve* c : w.Order()) {
            if (!c->IsVisible())
                continue;
            c->DrawTitle(&painter);
            c->DrawScale(&painter);
            c->DrawState(&painter);
        }
    }
    const CKXRect& rect = w.m_drawRect;
    Present(m_composite, CKXRect(rect.left, rect.top, rect.left + w.m_titleWidth, rect.bottom));
}

// The source must use window coordinates, because the same rectangle is read and written. The area
// is cut to the window picture, and nothing happens if none of it is left.
void CLayerPainter::Present(const QImage& source, const CKXRect& area) {
    const CKXRect clipped = area.Intersected(CKXRect(0, 0, m_window.width(), m_window.height()));
    if (clipped.IsEmpty() || source.isNull())
        return;
    {
        QPainter painter(&m_window);
        Blit(&painter, source, clipped.ToQRect());
    }
    // Areas add up until the next paint, so several strips presented in between can all be shown
    // by one plain copy.
    m_presented += clipped.ToQRect();
    if (QWidget* wnd = m_owner.GetDrawWnd())
        wnd->update(clipped.ToQRect());
}

void CLayerPainter::PaintWindow(QPainter* dc, const QRect& area) {
    if (!dc || !Ensure())
        return;
    // Strips and feedback presented since the last paint are shown as they
    // are; anything else is drawn, the static layer only when it is invalid.
    if (m_compositeStale || !m_presented.contains(area)) {
        QPainter painter(&m_window);
        Draw(&painter);
    }
    // The whole record is dropped, including parts outside this area; a later paint of those parts
    // draws them again.
    m_presented = QRegion();
    dc->drawImage(area, m_window, area);
}

int CLayerPainter::Save(const std::filesystem::path& path) {
    const CKXRect& rect = m_owner.m_drawRect;
    if (rect.IsEmpty())
        return 0;
    QImage image(rect.right, rect.bottom, QImage::Format_RGB32);
    image.fill(CKXColor::ToQColor(m_owner.m_backgroundColor));
    {
        QPainter painter(&image);
        m_owner.Draw(&painter);
    }
    return m_owner.BitMapToFile(image, path);
}

int CLayerPainter::Print(QPrinter& printer) {
    const CKXRect& rect = m_owner.m_drawRect;
    if (rect.IsEmpty())
        return 0;
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    // The smaller ratio fits both directions: a 1000 by 1000 rectangle on a 3000 by 2000 page
    // gives min(3, 2) = 2 and a left margin of (3000 - 2000) / 2 = 500. The picture stays at the
    // top of the page.
    const double scale = std::min(static_cast<double>(printer.width()) / rect.Width(),
                                  static_cast<double>(printer.height()) / rect.Height());
    painter.translate((printer.width() - rect.Width() * scale) / 2, 0);
    painter.scale(scale, scale);
    // The transform set last applies to the points first: the rectangle's corner moves to the
    // origin, then comes the scaling, then the centring.
    painter.translate(-rect.left, -rect.top);
    m_owner.Draw(&painter);
    return painter.end() ? 1 : 0;
}

void CLayerPainter::RealtimeStrip(int x1, int x2) {
    if (x2 <= x1 || !Ensure())
        return;
    CKXContainer& w = m_owner;
    if (!m_staticValid)
        RenewStatic();
    const CKXRect strip(x1, w.m_drawRect.top, x2, w.m_drawRect.bottom);
    // Drawn straight into the composite: each copy of a narrow strip touches
    // a cache line and a page per row.
    {
        QPainter painter(&m_composite);
        Blit(&painter, m_static, strip.ToQRect());
        // The curves start left of the strip and labels may extend past it; the clip keeps them
        // from being drawn again over columns that were not wiped.
        painter.setClipRect(strip.ToQRect());
        w.DrawLabel(&painter);
        for (CKXCurve* c : w.Order()) {
            if (!c->IsVisible())
                continue;
            // From 1.5 s before the strip, so that the line joins the samples
            // left of it; the points wholly left of the strip are skipped.
            const int from = c->HAxisPointToValue(x1);
            // The guard prevents integer overflow: a time of INT_MIN + 1000 cannot lose 1500, so
            // INT_MIN itself is used.
            c->DrawCurve(&painter, from > INT_MIN + 1500 ? from - 1500 : INT_MIN, c->HAxisPointToValue(x2));
        }
        if (w.m_enableRefreshLine)
            w.DrawRefreshLine(&painter);
    }
    // In history mode composites take their curves from the static layer, so the strip is copied
    // back; otherwise the next renewal would lose the newly drawn part.
    if (w.m_drawMode == CBaseCurve::History) {
        QPainter painter(&m_static);
        Blit(&painter, m_composite, strip.ToQRect());
    }
    Present(m_composite, strip);
}

void CLayerPainter::NewCurveLayer() {
    m_curves =
        NewLayer(m_owner.m_drawRect.right, m_owner.m_drawRect.bottom, QImage::Format_ARGB32_Premultiplied);
}

// The axis range moves first, so everything below is drawn for the new range. The step is in axis
// units and may be negative.
void CLayerPainter::AutoScrollFrame(int step) {
    CKXContainer& w = m_owner;
    w.SetHAxisRange(w.m_hAxisMin + step, w.m_hAxisMax + step);
    const int magnitude = step < 0 ? -step : step;
    // A step of a full span or more leaves nothing to reuse: with a span of 10000, a step of 500
    // keeps 9500, a step of 10000 keeps none. Then the curve layer is invalidated and the plot
    // repainted.
    if (magnitude < w.GetHAxisSpan() && Ensure()) {
        {
            // The kept curve layer moves; only the uncovered part is drawn.
            QPainter painter(&m_composite);
            w.DrawBackground(&painter);
            if (w.m_enableDrawStage)
                w.DrawStage(&painter);
            for (CKXCurve* c : w.Order())
                if (c->IsVisible() && c->IsDrawBackgroundEnabled())
                    c->DrawBackground(&painter);
            w.DrawAutoScrollCurve(step);
            const CKXRect& rect = w.m_drawRect;
            const QRect plot(rect.left + w.m_titleWidth, rect.top, rect.Width() - w.m_titleWidth,
                             rect.Height());
            painter.drawImage(plot, m_curves, plot);
            for (CKXCurve* c : w.Order())
                if (c->IsVisible() && c->GetCurveTextPrecision() >= 0)
                    c->DrawCurveText(&painter, 1);
            if (w.m_enableDrawTime && !w.Order().empty())
                w.Order().front()->DrawTime(&painter);
            w.DrawLabel(&painter);
            for (CKXCurve* c : w.Order())
                if (c->IsVisible())
                    c->DrawEventsInView(&painter);
            for (CKXCurve* c : w.Order()) {
                if (!c->IsVisible())
                    continue;
                c->DrawTitle(&painter);
                c->DrawScale(&painter);
                c->DrawState(&painter);
            }
            if (w.m_enableRefreshLine)
                w.DrawRefreshLine(&painter);
        }
        // The static layer still shows the curves at the old range, so it must be redrawn before
        // its next use.
        m_staticValid = false;
        Present(m_composite, w.m_drawRect);
    } else {
        m_curveLayerInvalid = true;
        const CKXRect plot(w.m_drawRect.left + w.m_titleWidth, w.m_drawRect.top, w.m_drawRect.right,
                           w.m_drawRect.bottom);
        w.InvalRect(&plot);
        w.UpdateWnd();
    }
    if (w.m_handler)
        w.m_handler->AutoScroll(&w, w.m_hAxisMin, w.m_hAxisMax);
}

// Expects the axis range to have moved by the step already, and works out the old range by
// subtracting it. An invalid layer is drawn in full; otherwise the kept pixels move and just the
// uncovered edge is drawn.
void CLayerPainter::ShiftCurveLayer(int step) {
    CKXContainer& w = m_owner;
    const CKXRect& rect = w.m_drawRect;
    if (m_curves.size() != QSize(rect.right, rect.bottom)) {
        NewCurveLayer();
        m_curveLayerInvalid = true;
    }
    if (m_curves.isNull())
        return;
    const int plotLeft = rect.left + w.m_titleWidth;
    const QRect plot(plotLeft, rect.top, rect.right - plotLeft, rect.Height());
    QPainter painter(&m_curves);
    painter.setClipRect(plot);
    // The curve layer keeps the background transparent, so that it lies
    // over the grid, stages and curve backgrounds of the composite layer.
    if (m_curveLayerInvalid) {
        // Filling with transparent in the normal mode would change nothing; Source mode really
        // erases the old curves.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(plot, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (CKXCurve* c : w.Order())
            if (c->IsVisible())
                c->DrawCurve(&painter, w.m_hAxisMin, w.m_hAxisMax);
        m_curveLayerInvalid = false;
        return;
    }
    if (step == 0)
        return;
    const long long oldMin = static_cast<long long>(w.m_hAxisMin) - step;
    // Positive when scrolling forward. With 10000 units over 1000 pixels, a step of 500 gives a
    // shift of 50, and the old picture moves 50 pixels left.
    const int shift = w.HAxisValueToPoint(w.m_hAxisMin) -
                      w.HAxisValueToPoint(static_cast<int>(std::clamp<long long>(oldMin, INT_MIN, INT_MAX)));
    // A separate copy is needed because the fill below erases the image it is taken from.
    const QImage before = m_curves.copy(plot);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(plot, Qt::transparent);
    painter.drawImage(QPoint(plot.left() - shift, plot.top()), before);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const long long oldMax = static_cast<long long>(w.m_hAxisMax) - step;
    long long from = 0;
    long long to = 0;
    if (step > 0) {
        // One column more than was uncovered: for a plot ending at column 1099 and a shift of 50,
        // the clip covers 1049 to 1099, overlapping the kept picture by one.
        painter.setClipRect(QRect(plot.right() - shift, plot.top(), shift + 1, plot.height()));
        // The margin of 1000 on both sides lets lines cross the strip's edges. If the maximum went
        // from 19500 to 20000, times 18500 to 21000 are drawn and the clip cuts the excess.
        from = oldMax - 1000;
        to = static_cast<long long>(w.m_hAxisMax) + 1000;
    } else {
        painter.setClipRect(QRect(plot.left(), plot.top(), -shift + 1, plot.height()));
        from = static_cast<long long>(w.m_hAxisMin) - 1000;
        to = oldMin + 1000;
    }
    for (CKXCurve* c : w.Order())
        if (c->IsVisible())
            c->DrawCurve(&painter, static_cast<int>(std::clamp<long long>(from, INT_MIN, INT_MAX)),
                         static_cast<int>(std::clamp<long long>(to, INT_MIN, INT_MAX)));
}

} // namespace QEL::VY7::Curve
