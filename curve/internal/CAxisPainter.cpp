/*
 * Paints what goes with the time axis: backgrounds, grid, watermark, refresh line, labels, stage
 * names and the bars of a stage curve. It holds fonts and a stage pen, but reads geometry,
 * colours, labels and stage runs from the window at each call, and turns times into pixels through
 * HAxisValueToPoint. Background and Labels hand the watermark and each label to the window's own
 * draw methods instead of painting them directly. AdjustSize sets the fonts, which serve for
 * measuring as well as drawing.
 */
#include "curve/internal/CAxisPainter.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurveStage.h"
#include "curve/internal/CStageRuns.h"
#include "curve/internal/CSweepScroll.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <climits>
#include <vector>

namespace QEL::VY7::Curve {

using Element::CKXLabel;

namespace {
QFont FontOfHeight(int pixelHeight) {
    QFont font;
    // Qt does not accept a pixel size of 0 or less.
    font.setPixelSize(std::max(pixelHeight, 1));
    return font;
}
const QColor kGrey(0x80, 0x80, 0x80);
} // namespace

// These sizes equal the lower limits in AdjustSize, so text can be measured and drawn before the
// first resize.
CAxisPainter::CAxisPainter(CKXContainer& window)
    : m_window(window), m_watermarkFont(FontOfHeight(200)), m_labelFont(FontOfHeight(14)),
      m_stageFont(FontOfHeight(100)) {}

// A height of 1080 gives 180, 360 and 18 pixels; at 600 the lower limits 100, 200 and 14 apply.
void CAxisPainter::AdjustSize(int drawHeight) {
    m_stageFont = FontOfHeight(std::max(drawHeight / 6, 100));
    m_watermarkFont = FontOfHeight(std::max(drawHeight / 3, 200));
    m_labelFont = FontOfHeight(std::max(drawHeight / 60, 14));
}

// Fonts are left out because they follow the height given to the target's own AdjustSize.
void CAxisPainter::CopySettingsTo(CAxisPainter& target) const {
    target.m_stagePenColor = m_stagePenColor;
    target.m_stagePenWidth = m_stagePenWidth;
}

int CAxisPainter::GridStepSeconds(int spanMs) {
    // Rounds up to whole seconds, in 64 bits so that adding 999 cannot overflow for a span near
    // the int limit.
    const long long n = (static_cast<long long>(spanMs) + 999) / 1000;
    if (n <= 0)
        return 0;
    // Takes the finest step whose whole-number quotient is at most 61: 30 s gives 1, 300 s gives 5
    // (quotient 60), and 7200 s gives 300 (quotient 24, after 240 at step 30 was too many).
    for (int step : {1, 5, 15, 30, 300, 900, 3600})
        if (n / step <= 61)
            return step;
    return 3600;
}

void CAxisPainter::Background(QPainter* dc) {
    const CKXRect& rect = m_window.m_drawRect;
    const int titleWidth = m_window.m_titleWidth;
    dc->save();
    dc->fillRect(QRect(rect.left, rect.top, titleWidth, rect.Height()),
                 CKXColor::ToQColor(m_window.m_titleColor));
    dc->fillRect(QRect(rect.left + titleWidth, rect.top, rect.Width() - titleWidth, rect.Height()),
                 CKXColor::ToQColor(m_window.m_backgroundColor));
    if (m_window.m_enableDrawBackground) {
        if (CBaseCurve::IsPrinting(dc))
            PrintGrid(dc);
        else
            ScreenGrid(dc);
    }
    // Restored first, so the grid's pen and render hint do not carry over into the watermark.
    dc->restore();
    m_window.DrawWatermark(dc);
}

void CAxisPainter::ScreenGrid(QPainter* dc) {
    // Lines counted from the left edge of the range, not from clock time.
    const int span = m_window.GetHAxisSpan();
    const int step = GridStepSeconds(span);
    const long long seconds = (static_cast<long long>(span) + 999) / 1000;
    const int top = m_window.PlotTop();
    const int bottom = m_window.m_drawRect.bottom;
    dc->setRenderHint(QPainter::Antialiasing, false);
    // An empty range yields step 0, which would never advance, hence the test. The right edge gets
    // no line: a 30-s page has lines at 1 to 29 s.
    for (long long d = step; step > 0 && d < seconds; d += step) {
        Qt::PenStyle style = Qt::DotLine;
        // Coarsest unit first, since a multiple of 3600 also divides by 30 and 5 and would
        // otherwise get a finer style.
        if (d % 3600 == 0)
            style = Qt::SolidLine;
        else if (d % 30 == 0)
            style = Qt::DashLine;
        else if (d % 5 == 0)
            style = Qt::DashDotLine;
        dc->setPen(QPen(kGrey, 1, style, Qt::FlatCap));
        const int x = m_window.HAxisValueToPoint(static_cast<int>(m_window.m_hAxisMin + d * 1000));
        dc->drawLine(x, top, x, bottom);
    }
}

void CAxisPainter::PrintGrid(QPainter* dc) {
    // Paper shows dotted columns: 300 across the page, a dot every g pixels
    // (every g / 2 in each fifth column), a second dot at every fifth one.
    const long long span = m_window.GetHAxisSpan();
    const long long t = span / 300;
    const int plotWidth = m_window.m_drawRect.right - m_window.m_drawRect.left - m_window.m_titleWidth;
    // Forced even and at least 2, so g / 2 is exact and never 0; a zero step would keep the row
    // loop from ending. A plot 2100 wide gives 7, rounded down to 6.
    const int g = std::max(2, plotWidth / 300 / 2 * 2);
    // A span under 300 ms gives t = 0, and the column loop would then never reach its end.
    if (t <= 0)
        return;
    const int top = m_window.PlotTop();
    const int bottom = m_window.m_drawRect.bottom;
    std::vector<QRect> dots;
    for (long long k = 1; k * t < span; ++k) {
        const int x = m_window.HAxisValueToPoint(static_cast<int>(m_window.m_hAxisMin + k * t));
        const int down = k % 5 == 0 ? g / 2 : g;
        for (int y = top; y < bottom; y += down) {
            dots.emplace_back(x, y, 2, 2);
            // With g = 6 the extra dot sits 3 pixels to the right at offsets 0, 30, 60 and so on
            // from the top.
            if ((y - top) % (5 * g) == 0)
                dots.emplace_back(x + g / 2, y, 2, 2);
        }
    }
    dc->setPen(Qt::NoPen);
    dc->setBrush(kGrey);
    dc->drawRects(dots.data(), static_cast<int>(dots.size()));
}

void CAxisPainter::Watermark(QPainter* dc) {
    const std::string& text = m_window.m_watermarkText;
    if (text.empty())
        return;
    const CKXRect& rect = m_window.m_drawRect;
    dc->save();
    dc->setFont(m_watermarkFont);
    dc->setPen(CKXColor::ToQColor(m_window.m_watermarkColor));
    const QString shown = QString::fromStdString(text);
    const QFontMetrics metrics(m_watermarkFont);
    const int cx = (rect.right + m_window.m_titleWidth - rect.left) / 2;
    const int cy = rect.Height() / 2;
    const int w = metrics.horizontalAdvance(shown);
    dc->drawText(QRect(cx - w / 2, cy - metrics.height() / 2, w, metrics.height()),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    dc->restore();
}

void CAxisPainter::RefreshLine(QPainter* dc) {
    const CKXContainer& w = m_window;
    // Both bounds are strict, so a line standing exactly on a page edge is not drawn.
    if (!(w.m_hAxisMin < w.m_refreshLine && w.m_refreshLine < w.m_hAxisMax))
        return;
    const int x = w.HAxisValueToPoint(w.m_refreshLine);
    const int top = w.PlotTop();
    dc->fillRect(QRect(x - w.m_refreshLineWidth / 2, top, w.m_refreshLineWidth, w.m_drawRect.bottom - top),
                 CKXColor::ToQColor(w.m_refreshLineColor));
}

void CAxisPainter::Labels(QPainter* dc) {
    const CKXContainer& w = m_window;
    const long long span = w.GetHAxisSpan();
    const long long deviation = w.m_sweep->Deviation();
    for (auto& label : w.m_labels) {
        if (!label.IsVisible())
            continue;
        const long long t = label.GetTime();
        // In the sweep the part right of the refresh line shows the previous page.
        const bool inView =
            w.m_drawMode == CBaseCurve::History
                ? (t > w.m_hAxisMin && t < w.m_hAxisMax)
                : (t > static_cast<long long>(w.m_refreshLine) - deviation - span && t < w.m_refreshLine);
        if (inView)
            m_window.DrawLabel(dc, const_cast<CKXLabel*>(&label));
    }
}

// The text runs downward, so its width becomes the box height: text 80 by 18 at x = 500 with
// middle 540 gives (503, 500, 521, 580). Label computes its box by the same formula from its own
// x, so change both together.
CKXRect CAxisPainter::LabelTextRect(const CKXLabel& label) const {
    const QString text = QString::fromStdString(m_window.m_attrs.Get(label.GetType() & 0xFFFF).name);
    const QFontMetrics metrics(m_labelFont);
    const int textW = metrics.horizontalAdvance(text);
    const int textH = metrics.height();
    const int x = m_window.HAxisValueToPoint(label.GetTime());
    const int middle = m_window.m_drawRect.Height() / 2;
    return CKXRect(x + 3, middle - textW / 2, x + 3 + textH, middle - textW / 2 + textW);
}

void CAxisPainter::Label(QPainter* dc, const CKXLabel& label) {
    const CKXContainer& w = m_window;
    const auto& attr = w.m_attrs.Get(label.GetType() & 0xFFFF);
    long long time = label.GetTime();
    // A label from before the page belongs to the previous sweep and is moved one span plus the
    // deviation onward. On a page from 30000 to 60000 without deviation, 25000 is drawn at 55000.
    // The sum is made in 64 bits and clamped before it is narrowed.
    if (w.m_drawMode == CBaseCurve::Realtime && time < w.m_hAxisMin)
        time += static_cast<long long>(w.GetHAxisSpan()) + w.m_sweep->Deviation();
    const int x = w.HAxisValueToPoint(static_cast<int>(std::clamp<long long>(time, INT_MIN, INT_MAX)));
    dc->save();
    const QColor colour = CKXColor::ToQColor(attr.color);
    dc->setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
    dc->drawLine(x, w.PlotTop(), x, w.m_drawRect.bottom);

    const QString text = QString::fromStdString(attr.name);
    const QFontMetrics metrics(m_labelFont);
    const int textW = metrics.horizontalAdvance(text);
    const int textH = metrics.height();
    const int middle = w.m_drawRect.Height() / 2;
    // This inner save confines the rotation and text pen, so the box and handles below use
    // untransformed coordinates.
    dc->save();
    dc->setFont(m_labelFont);
    dc->setPen(Qt::black);
    // Text running downward, its top towards the right, centred on the middle height.
    dc->translate(x + 3 + textH, middle);
    // After the turn, local x points down and local y points left, so the text fills back from x +
    // 3 + textH to x + 3, inside the box.
    dc->rotate(90);
    dc->drawText(QRect(-textW / 2, 0, textW, textH), Qt::AlignCenter | Qt::TextSingleLine, text);
    dc->restore();
    const CKXRect box(x + 3, middle - textW / 2, x + 3 + textH, middle - textW / 2 + textW);
    w.SemiTransparentRect(dc, &box, attr.color, 127);
    if (label.IsSelected()) {
        for (int n : {1, 3, 4, 5, 7, 8}) {
            const QPoint h = w.GetHandle(&box, n);
            dc->fillRect(QRect(h.x() - 3, h.y() - 3, 7, 7), Qt::black);
        }
    }
    dc->restore();
}

void CAxisPainter::Stages(QPainter* dc) {
    const CKXContainer& w = m_window;
    const CStageRuns& stages = *w.m_stages;
    const auto& runs = stages.Runs();
    if (runs.empty())
        return;
    // Looks just before the page for a run that is already in effect. A negative index means there
    // is none, and the names then start at the first run, if that begins before the page ends.
    int index = stages.IndexInEffectAt(w.m_hAxisMin - 1);
    long long t0 = 0;
    long long t = w.m_hAxisMin;
    if (index < 0) {
        if (runs.front().GetTime() >= w.m_hAxisMax)
            return;
        index = 0;
        t0 = t = runs.front().GetTime();
    } else {
        t0 = runs[static_cast<std::size_t>(index)].GetTime();
    }
    dc->save();
    dc->setFont(m_stageFont);
    const QFontMetrics metrics(m_stageFont);
    const int top = w.PlotTop();
    const int textY = top + (w.m_drawRect.bottom - top) / 6;
    // The stage name repeats every 10 seconds behind the curves.
    for (long long k = 0; t < w.m_hAxisMax; ++k, t = t0 + k * 10000) {
        if (t < w.m_hAxisMin)
            continue;
        const int at = stages.IndexInEffectAt(static_cast<int>(t));
        if (at < 0)
            continue;
        const int type = runs[static_cast<std::size_t>(at)].GetStage();
        // Covers both -1, no stage, and code 0.
        if (type <= 0)
            continue;
        const int x = w.HAxisValueToPoint(static_cast<int>(t));
        // The left edge gets a name but no separator line.
        if (t > w.m_hAxisMin) {
            dc->setPen(
                QPen(CKXColor::ToQColor(m_stagePenColor), m_stagePenWidth, Qt::SolidLine, Qt::FlatCap));
            dc->drawLine(x, top, x, w.m_drawRect.bottom);
        }
        const QString name = QString::fromStdString(w.m_attrs.Get(static_cast<unsigned>(type)).name);
        dc->setPen(CKXColor::ToQColor(0xC0C0C0));
        dc->drawText(QRect(x + 5, textY, metrics.horizontalAdvance(name) + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
    }
    dc->restore();
}

// Draws each run as a filled bar between the base line and the level of its stage code, in the
// colour of that type.
void CAxisPainter::Hypnogram(QPainter* dc, CKXCurveStage* stageCurve) {
    if (!dc || !stageCurve)
        return;
    const CStageRuns& stages = *m_window.m_stages;
    const auto& runs = stages.Runs();
    const CKXRect* rect = stageCurve->GetDrawRect();
    const int plotLeft = rect->left + stageCurve->GetTitleWidth();
    const int baseY = stageCurve->VAxisValueToPoint(stageCurve->GetBaseLine());
    const int hMin = stageCurve->GetHAxisMin();
    const int hMax = stageCurve->GetHAxisMax();
    dc->save();
    dc->setPen(
        QPen(CKXColor::ToQColor(stageCurve->GetCurveColor()), std::max(stageCurve->GetCurveWidth(), 1)));
    dc->drawLine(plotLeft, baseY, rect->right, baseY);
    // Begins with the run in effect at the left edge, or with the first run when the index is
    // negative.
    const int index = std::max(stages.IndexInEffectAt(hMin), 0);
    for (std::size_t i = static_cast<std::size_t>(index); i < runs.size() && runs[i].GetTime() < hMax; ++i) {
        const int type = runs[i].GetStage();
        if (type <= 0)
            continue;
        // A run that began before the page is cut at the plot's left edge. It ends where the next
        // one starts, or at the page end if that comes first or no run follows.
        const int x1 = std::max(stageCurve->HAxisValueToPoint(runs[i].GetTime()), plotLeft);
        const int x2 = i + 1 < runs.size()
                           ? stageCurve->HAxisValueToPoint(std::min(runs[i + 1].GetTime(), hMax))
                           : stageCurve->HAxisValueToPoint(hMax);
        const int y = stageCurve->VAxisValueToPoint(type);
        // A stage level may lie on either side of the base line, so the two are sorted; a level
        // equal to it leaves no height and draws no bar.
        const int top = std::min(y, baseY);
        const int bottom = std::max(y, baseY);
        if (x2 > x1 && bottom > top)
            dc->fillRect(QRect(x1, top, x2 - x1, bottom - top),
                         CKXColor::ToQColor(m_window.m_attrs.Get(static_cast<unsigned>(type)).color));
    }
    dc->restore();
}

} // namespace QEL::VY7::Curve
