/*
 * Paints the parts of one curve's row that surround its line: value labels along the curve, the
 * title box with its scale, the time axis band and the event boxes. The methods can be called
 * independently; what they share is the curve, whose rectangles, fonts, axis limits and mapping
 * functions they read. Painter state is saved before it is changed and restored on the way out,
 * early returns included. The time axis is worked out in LayOutTimeAxis first and then drawn by
 * TimeAxis from the finished layout.
 */
#include "curve/internal/CCurveRowPainter.h"

#include "curve/CKXCurveHost.h"
#include "curve/internal/CCurveTextMeasures.h"
#include "curve/internal/CTimeAxisBand.h"
#include "curve/internal/CTimeAxisTicks.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace QEL::VY7::Curve {

using Element::CKXEvent;
using Element::CKXPoint;

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Binary search, so the points must be sorted by time. With times 10, 20, 20, 30 and a time of 20
// this gives the 30, while FirstNotBefore gives the first 20.
std::vector<CKXPoint>::const_iterator FirstAfter(const std::vector<CKXPoint>& points, int time) {
    return std::upper_bound(points.begin(), points.end(), CKXPoint(time, 0, 0),
                            CKXPoint::CompareByHAxisValue);
}

std::vector<CKXPoint>::const_iterator FirstNotBefore(const std::vector<CKXPoint>& points, int time) {
    return std::lower_bound(points.begin(), points.end(), CKXPoint(time, 0, 0),
                            CKXPoint::CompareByHAxisValue);
}

} // namespace

// Labels points of one page with their values, thinned out so that the boxes keep their distance.
// A nonzero mapping means the current page; 0 means the page before it, which a sweep still shows
// beyond the refresh line. A negative precision switches the labels off.
void CCurveRowPainter::CurveText(QPainter* dc, const std::vector<CKXPoint>& points, int mapping) {
    if (m_curve.m_curveTextPrecision < 0 || points.empty())
        return;
    const int span = m_curve.GetHAxisSpan();
    // Worked out in 64 bits, as subtracting a span from an early axis start could overflow an int.
    // With an axis start of 60000, a span of 30000 and no deviation, mapping 0 covers 30000 to
    // 60000.
    const std::int64_t rangeStart =
        mapping ? m_curve.m_hAxisMin
                : static_cast<std::int64_t>(m_curve.m_hAxisMin) - m_curve.GetDeviation() - span;
    const std::int64_t rangeEnd =
        mapping ? m_curve.m_hAxisMax : static_cast<std::int64_t>(m_curve.m_hAxisMin) - m_curve.GetDeviation();
    auto firstIt =
        FirstNotBefore(points, static_cast<int>(std::clamp<std::int64_t>(rangeStart, INT_MIN, INT_MAX)));
    auto lastIt = FirstAfter(points, static_cast<int>(std::clamp<std::int64_t>(rangeEnd, INT_MIN, INT_MAX)));
    if (firstIt == points.end() || lastIt == points.begin())
        return;
    // The iterator now stands on the last point inside the range. If no point lies inside, it
    // falls before firstIt: with times 10 and 50 and a range of 20 to 40, firstIt is at 50 and
    // lastIt at 10.
    --lastIt;
    const int plotWidth = m_curve.m_drawRect.right - m_curve.m_drawRect.left;
    if (lastIt < firstIt || m_curve.m_titleWidth >= plotWidth)
        return;

    // A sweep strip clips the page to a few columns: labels whose ink cannot
    // reach the clip are neither measured nor drawn.
    const bool clipped = dc->hasClipping();
    // Rounded outwards to whole pixels, so no partly covered column is missed.
    const QRect reach = clipped ? dc->clipBoundingRect().toAlignedRect() : QRect();
    dc->save();
    dc->setFont(m_curve.m_curveTextFont);
    // The measures are created on the first draw and stay with the curve, so the many small
    // repaints of a sweep share one object.
    if (!m_curve.m_curveTextMeasures)
        m_curve.m_curveTextMeasures = std::make_unique<CCurveTextMeasures>();
    CCurveTextMeasures& measures = *m_curve.m_curveTextMeasures;
    measures.Use(m_curve.m_curveTextFont);
    const int w = measures.SampleWidth();
    const int th = measures.Height();
    const int widestChar = measures.WidestChar();
    // At least 1, because the title width was checked against the plot width above; the divisions
    // below rely on it.
    const std::int64_t plot = static_cast<std::int64_t>(plotWidth) - m_curve.m_titleWidth;
    // The time covered by two sample widths, and below by four. With a span of 30000, a sample 30
    // pixels wide and a plot of 900, near is 2000 and far is 4000: a changed value is labelled
    // after 2000, an unchanged one after 4000.
    const std::int64_t near = static_cast<std::int64_t>(span) * 2 * w / plot;
    const std::int64_t far = static_cast<std::int64_t>(span) * 4 * w / plot;
    CKXRect clip(m_curve.m_drawRect.left + m_curve.m_titleWidth, m_curve.m_drawRect.top,
                 m_curve.m_drawRect.right, m_curve.m_drawRect.bottom);
    // In a sweep the refresh line parts the two pages: the current one keeps to its left, the
    // previous one to its right.
    if (m_curve.m_drawMode == CBaseCurve::Realtime) {
        if (mapping)
            clip.right = m_curve.HAxisValueToPoint(m_curve.m_refreshLine);
        else
            clip.left = m_curve.HAxisValueToPoint(m_curve.m_refreshLine);
    }
    // A label stays in its curve's own row: one hanging into the row below
    // would read as a value of the curve there.
    if (m_curve.m_titleRect.Height() > 0) {
        clip.top = std::max(clip.top, m_curve.m_titleRect.top);
        clip.bottom = std::min(clip.bottom, m_curve.m_titleRect.bottom);
        if (clip.bottom <= clip.top) {
            dc->restore();
            return;
        }
        const QRect row(m_curve.m_drawRect.left, clip.top, m_curve.m_drawRect.Width(), clip.Height());
        // A clip set by the caller must survive, or a strip repaint would draw outside its strip;
        // without one the row becomes the clip.
        dc->setClipRect(row, clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    const QColor colour = CKXColor::ToQColor(m_curve.m_curveColor);
    dc->setPen(QPen(colour, std::max(m_curve.m_curveWidth, 1)));
    dc->setBrush(Qt::NoBrush);
    const int precision = std::min(m_curve.m_curveTextPrecision, 9);
    // The first point in range serves as the reference for the spacing and gets no label itself.
    std::int64_t lastTime = firstIt->GetHAxisValue();
    int lastValue = firstIt->GetVAxisValue();
    for (auto it = firstIt + 1; it <= lastIt; ++it) {
        const std::int64_t dt = static_cast<std::int64_t>(it->GetHAxisValue()) - lastTime;
        if (!(dt >= far || (dt >= near && it->GetVAxisValue() != lastValue)))
            continue;
        // The reference moves on before the clip tests below. A label skipped as out of reach thus
        // still counts for the spacing, and a strip repaint picks the same points as a full one.
        lastTime = it->GetHAxisValue();
        lastValue = it->GetVAxisValue();
        const QPoint p = m_curve.MapPoint(*it, mapping);
        // The ink lies within a text height of the box and its lead line.
        if (clipped && p.x() - th > reach.right())
            continue;
        char buffer[64];
        const int length = std::snprintf(buffer, sizeof buffer, "%.*f", precision,
                                         it->GetVAxisValue() * m_curve.m_valueRatio);
        // Characters times the widest one estimates the width without measuring the text. Five
        // characters of at most 8 pixels at x 100 with a text height of 12 end by 152, so a clip
        // starting at 200 skips them.
        if (clipped &&
            static_cast<std::int64_t>(p.x()) + static_cast<std::int64_t>(length) * widestChar + th <
                reach.left())
            continue;
        const QString text = QString::fromLatin1(buffer);
        const int cx = measures.Width(text);
        const int cy = th;
        // A label that would cross the right edge is left out, not moved, since its box has to
        // start at its point.
        if (p.x() + cx > m_curve.m_drawRect.right)
            continue;
        // The box hangs below its point; where the row ends first it stands above it.
        int top = p.y() + th;
        // With a point at y 100, a text height of 12 and a row ending at 120, the box would span
        // 112 to 124, so it moves up to 76.
        if (top + cy > clip.bottom)
            top = p.y() - th - cy;
        // The inner max keeps the upper bound from falling below the lower one when the row is
        // shorter than the text; std::clamp requires that.
        top = std::clamp(top, clip.top, std::max(clip.top, clip.bottom - cy));
        const CKXRect box = CKXRect(p.x(), top, p.x() + cx, top + cy).Intersected(clip);
        if (box.IsEmpty())
            continue;
        // The lead line joins the point to the box's near edge (none when the box covers it).
        if (clip.left < p.x() && (top >= p.y() || top + cy <= p.y()))
            dc->drawLine(p, QPoint(p.x(), top >= p.y() ? top : top + cy));
        // drawRect with a one-pixel pen covers one pixel more than the size it is given, hence the
        // minus 1.
        dc->drawRect(box.left, box.top, box.Width() - 1, box.Height() - 1);
        dc->drawText(box.ToQRect(),
                     (mapping ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    dc->restore();
}

// Draws the raised title box, then fits the two titles in by the room there is: stacked, side by
// side, or the main title alone.
void CCurveRowPainter::Title(QPainter* dc) {
    if (m_curve.m_titleRect.Width() < 1)
        return;
    dc->save();
    const QRect title = m_curve.m_titleRect.ToQRect();
    dc->fillRect(title, CKXColor::ToQColor(m_curve.GetTitleColor()));
    // A raised outer edge: light at the top and left, dark at the bottom and right.
    dc->setPen(QColor(0xE3, 0xE3, 0xE3));
    // Right and bottom lie one past the last pixel of the box, so the edges on those sides are
    // drawn at minus 1.
    dc->drawLine(m_curve.m_titleRect.left, m_curve.m_titleRect.top, m_curve.m_titleRect.right - 1,
                 m_curve.m_titleRect.top);
    dc->drawLine(m_curve.m_titleRect.left, m_curve.m_titleRect.top, m_curve.m_titleRect.left,
                 m_curve.m_titleRect.bottom - 1);
    dc->setPen(QColor(0x69, 0x69, 0x69));
    dc->drawLine(m_curve.m_titleRect.left, m_curve.m_titleRect.bottom - 1, m_curve.m_titleRect.right - 1,
                 m_curve.m_titleRect.bottom - 1);
    dc->drawLine(m_curve.m_titleRect.right - 1, m_curve.m_titleRect.top, m_curve.m_titleRect.right - 1,
                 m_curve.m_titleRect.bottom - 1);

    const QString main = Q(m_curve.m_mainTitle);
    const QString sub = Q(m_curve.m_subTitle);
    const QFontMetrics mainMetrics(m_curve.m_mainTitleFont);
    const QFontMetrics subMetrics(m_curve.m_subTitleFont);
    const int mainW = mainMetrics.horizontalAdvance(main);
    const int mainH = mainMetrics.height();
    // An empty subtitle has no width, but its height still counts below, so a stacked main title
    // stays in the same place with or without one.
    const int subW = sub.isEmpty() ? 0 : subMetrics.horizontalAdvance(sub);
    const int subH = subMetrics.height();
    const int gap = subH / 2;
    const int height = m_curve.m_titleRect.Height();
    const int width = m_curve.m_titleRect.Width();
    dc->setClipRect(title);
    auto drawText = [&](const QFont& font, COLORREF colour, const QString& text, int x, int y, int w, int h) {
        // A text wider than the box starts at its left edge and loses its end to the clip, instead
        // of losing both ends.
        x = std::max(x, m_curve.m_titleRect.left);
        y = std::max(y, m_curve.m_titleRect.top);
        dc->setFont(font);
        dc->setPen(CKXColor::ToQColor(colour));
        dc->drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    const int centreX = (m_curve.m_titleRect.left + m_curve.m_titleRect.right) / 2;
    // Stacked, with the spare height split above and below. For heights of 20 and 14, a gap of 7
    // and a box of 60, g is 9, which leaves 8 pixels between the titles.
    if (mainH + subH + gap < height) {
        const int g = (height - mainH - subH - gap) / 2;
        drawText(m_curve.m_mainTitleFont, m_curve.m_mainTitleColor, main, centreX - mainW / 2,
                 m_curve.m_titleRect.top + g, mainW, mainH);
        drawText(m_curve.m_subTitleFont, m_curve.m_subTitleColor, sub, centreX - subW / 2,
                 m_curve.m_titleRect.bottom - subH - g, subW, subH);
    } else if (subW + mainW + subH >= width) {
        const int centreY = (m_curve.m_titleRect.top + m_curve.m_titleRect.bottom) / 2;
        drawText(m_curve.m_mainTitleFont, m_curve.m_mainTitleColor, main, centreX - mainW / 2,
                 centreY - mainH / 2, mainW, mainH);
    } else {
        // Side by side, with a subtitle height as the least distance between them. Widths of 50
        // and 30 with a height of 14 in a box of 120 give margins of 13 and a distance of 14.
        const int g = (width - subW - mainW - subH) / 2;
        const int centreY = (m_curve.m_titleRect.top + m_curve.m_titleRect.bottom) / 2;
        drawText(m_curve.m_mainTitleFont, m_curve.m_mainTitleColor, main, m_curve.m_titleRect.left + g,
                 centreY - mainH / 2, mainW, mainH);
        drawText(m_curve.m_subTitleFont, m_curve.m_subTitleColor, sub, m_curve.m_titleRect.right - g - subW,
                 centreY - subH / 2, subW, subH);
    }
    dc->restore();
}

// Writes the axis maximum at the top right of the title box and the minimum at the bottom right. A
// negative title precision turns both off.
void CCurveRowPainter::Scale(QPainter* dc) {
    if (m_curve.m_titleRect.Width() < 1 || m_curve.m_titlePrecision < 0)
        return;
    const QFontMetrics metrics(m_curve.m_scaleFont);
    const int textH = metrics.height();
    // Both limits go together when the row is too low: text 12 pixels high needs a row of more
    // than 32.
    if (2 * textH + 8 >= m_curve.m_titleRect.Height())
        return;
    dc->save();
    dc->setFont(m_curve.m_scaleFont);
    dc->setPen(Qt::black);
    const QString maxText = Q(m_curve.GetScaleText(m_curve.m_vAxisMax));
    const QString minText = Q(m_curve.GetScaleText(m_curve.m_vAxisMin));
    const int right = m_curve.m_titleRect.right - 5;
    dc->drawText(QRect(right - metrics.horizontalAdvance(maxText), m_curve.m_titleRect.top + 5,
                       metrics.horizontalAdvance(maxText), textH),
                 Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, maxText);
    dc->drawText(QRect(right - metrics.horizontalAdvance(minText), m_curve.m_titleRect.bottom - textH - 5,
                       metrics.horizontalAdvance(minText), textH),
                 Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, minText);
    dc->restore();
}

// Computes the band, ticks, labels and date without painting. An empty band tells TimeAxis that
// there is nothing to draw, as when the plot has no width or the page no duration.
CCurveRowPainter::TimeAxisLayout CCurveRowPainter::LayOutTimeAxis() const {
    TimeAxisLayout layout;
    const CKXRect& draw = m_curve.m_drawRect;
    const CKXRect& row = m_curve.m_titleRect;
    const int plotLeft = draw.left + m_curve.m_titleWidth;
    if (draw.right <= plotLeft || m_curve.m_hAxisMax <= m_curve.m_hAxisMin)
        return layout;
    // The band of its own above the row; the top of the row when the row
    // leaves no room above it.
    const int bandHeight = CTimeAxisBand::Height(draw.Height());
    int bottom = row.top;
    int top = bottom - bandHeight;
    // With the drawing area starting at 0, a row at 10 and a band height of 24, the band would
    // begin at -14. It then takes 10 to 34 inside the row, or less if the row ends sooner.
    if (top < draw.top) {
        top = row.top;
        bottom = std::min(row.top + bandHeight, row.bottom);
    }
    layout.band = QRect(plotLeft, top, draw.right - plotLeft, bottom - top);
    const CTimeAxisTicks axis(m_curve.GetHAxisSpan(), draw.right - plotLeft);
    const std::int64_t baseClock = CTimeAxisTicks::OleDateToClockMs(m_curve.m_hAxisBase);
    std::vector<CTimeAxisBand::Major> majors;
    for (const auto& tick :
         axis.Ticks(m_curve.GetDateTime(m_curve.m_hAxisMin), m_curve.GetDateTime(m_curve.m_hAxisMax))) {
        // Ticks come as clock times; subtracting the clock time of the axis base turns them into
        // axis values, which HAxisValueToPoint takes as int. Values outside that range are dropped
        // before the cast.
        const std::int64_t ms = tick.clockMs - baseClock;
        if (ms < INT_MIN || ms > INT_MAX)
            continue;
        const int x = m_curve.HAxisValueToPoint(static_cast<int>(ms));
        if (x < plotLeft || x >= draw.right)
            continue;
        layout.ticks.push_back({x, tick.major});
        if (tick.major)
            majors.push_back({x, tick.clockMs});
    }
    const QFontMetrics metrics(CTimeAxisBand::Font(draw.Height()));
    // Majors under a minute apart would all read alike without seconds.
    const bool withSeconds = axis.MinorStepSeconds() * axis.TicksPerMajor() < 60;
    layout.labels = CTimeAxisBand::LayLabels(majors, withSeconds, metrics, plotLeft, draw.right, top);
    // The date of the page's start, in the title column's part of the band.
    const QString date =
        CTimeAxisBand::DateText(CTimeAxisTicks::OleDateToClockMs(m_curve.GetDateTime(m_curve.m_hAxisMin)));
    const QRect dateBox(draw.left + 4, top, m_curve.m_titleWidth - 8, metrics.height());
    // The date is set only if it fits whole. A title column under 8 pixels makes the box width
    // negative, which fails this test too.
    if (bottom - top >= metrics.height() && metrics.horizontalAdvance(date) <= dateBox.width()) {
        layout.date = date;
        layout.dateBox = dateBox;
    }
    return layout;
}

void CCurveRowPainter::TimeAxis(QPainter* dc) {
    const TimeAxisLayout layout = LayOutTimeAxis();
    if (layout.band.isEmpty())
        return;
    dc->save();
    // Opaque, so that no line of the curves shows through the labels.
    const COLORREF background = m_curve.m_host ? m_curve.m_host->PlotBackground() : 0x00FFFFFF;
    dc->fillRect(layout.band, CKXColor::ToQColor(background));
    // QRect::bottom() is the last row inside the band, so 1 is added to get the edge below it. For
    // an edge at 34 a major tick runs from 27 to 33 and a minor one from 29 to 33.
    const int bottom = layout.band.bottom() + 1;
    for (const auto& tick : layout.ticks) {
        dc->setPen(QPen(Qt::black, tick.major ? 2 : 1, Qt::SolidLine, Qt::FlatCap));
        dc->drawLine(tick.x, bottom - (tick.major ? 7 : 5), tick.x, bottom - 1);
    }
    // This must be the font LayOutTimeAxis measured with, or the texts would not match their
    // boxes.
    dc->setFont(CTimeAxisBand::Font(m_curve.m_drawRect.Height()));
    dc->setPen(Qt::black);
    for (const auto& label : layout.labels)
        dc->drawText(label.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label.text);
    if (!layout.date.isEmpty())
        dc->drawText(layout.dateBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, layout.date);
    dc->restore();
}

void CCurveRowPainter::EventBox(QPainter* dc, const CKXEvent* event) {
    if (!event)
        return;
    // Stands in for the attributes when the curve has no host. It is static because attr is a
    // reference that is read until the end of the method.
    static const Element::CKXElementAttrs kNoAttrs;
    const auto& attr =
        m_curve.m_host ? m_curve.m_host->ElementAttrOf(event->GetType()) : kNoAttrs.Get(event->GetType());
    CKXRect rect(m_curve.HAxisValueToPoint(event->GetStart()), m_curve.m_titleRect.top,
                 m_curve.HAxisValueToPoint(event->GetEnd()), m_curve.m_titleRect.bottom);
    dc->save();
    // The handles are painted first, so the event's box is drawn over their inner parts. Each is a
    // 7 pixel square centred on its point.
    if (event->IsSelected()) {
        for (int n = 1; n <= 8; ++n) {
            const QPoint h = m_curve.GetHandle(&rect, n);
            dc->fillRect(QRect(h.x() - 3, h.y() - 3, 7, 7), Qt::black);
        }
    }
    // Events of this group get the diagonal pattern alone, without name or duration.
    if (event->GetGroup() == CKXCurve::EventGroup1) {
        m_curve.DiagonalRect(dc, &rect, attr.color, 5);
        dc->restore();
        return;
    }
    m_curve.SemiTransparentRoundRect(dc, &rect, attr.color, 127);
    CKXRect inner = rect;
    inner.Inflate(-5);
    // A box too small to leave room inside its margin stays without text.
    if (inner.right > inner.left && inner.bottom > inner.top) {
        dc->setFont(m_curve.m_eventFont);
        dc->setPen(Qt::black);
        const QFontMetrics metrics(m_curve.m_eventFont);
        // Intersecting keeps a clip the caller has set.
        dc->setClipRect(inner.ToQRect(), Qt::IntersectClip);
        dc->drawText(inner.ToQRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Q(attr.name));
        const QString text = Q(m_curve.GetDurationText(event->GetSpan()));
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        // The duration sits at the bottom right. If it is too wide it starts at the left, so its
        // beginning stays readable: inside 100 to 140, a text of 30 starts at 110 and one of 60 at
        // 100.
        const int x = w <= inner.Width() ? inner.right - w : inner.left;
        const int y = std::max(inner.bottom - h, inner.top);
        dc->drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    dc->restore();
}

} // namespace QEL::VY7::Curve
