/*
 * Holds one curve's samples, axes and title, converts between values and pixels, and paints the
 * row. Setters and point changes end in Touch, which tells the host whether the data or the look
 * changed. Painting runs from Draw through DrawCurve to DrawRange, which picks the samples, the
 * clip and the line style before a stroke method maps each sample to a pixel. In the live modes
 * the plot is a sweep showing two pages at once, so many methods take a mapping flag: nonzero for
 * the current page, zero for the previous one. Text, title, scale and event boxes are left to
 * CCurveRowPainter.
 */
#include "curve/CKXCurve.h"

#include "curve/CKXCurveHost.h"
#include "curve/internal/CCurveRowPainter.h"
#include "curve/internal/CCurveStroker.h"
#include "curve/internal/CCurveTextMeasures.h"
#include "curve/internal/CEventList.h"
#include "curve/internal/CLineStroke.h"
#include "curve/internal/CPointSearch.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace QEL::VY7::Curve {

using Element::CKXEvent;
using Element::CKXPoint;

namespace {

// Integer division that rounds halves up for non-negative operands.
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
    // The divisor must not be zero; each caller handles a zero range, span or height before coming
    // here.
    return (num + (den >> 1)) / den;
}

} // namespace

CKXCurve::CKXCurve(unsigned id, CKXContainer* window)
    : m_id(id), m_window(window), m_host(CKXCurveHost::Of(window)) {
    // These sizes hold until AdjustSize derives new ones from the height of the draw rectangle.
    m_mainTitleFont = MakeFont(12);
    m_subTitleFont = MakeFont(10);
    m_scaleFont = MakeFont(10);
    m_curveTextFont = MakeFont(15, QFont::Bold);
    m_eventFont = MakeFont(12);
}

CKXCurve::~CKXCurve() {
    // Anything of the window that points into this curve must not outlive it.
    if (m_host)
        m_host->ForgetCurve(this);
}

void CKXCurve::SetContainer(CKXContainer* window) {
    m_window = window;
    // The host is looked up again with every change of window, since Touch and the destructor
    // reach the window only through m_host.
    m_host = CKXCurveHost::Of(window);
}

// A nonzero dataOnly reports a change of samples, zero a change of appearance. A curve without a
// host changes silently.
void CKXCurve::Touch(int dataOnly) {
    if (m_host)
        m_host->CurveChanged(this, dataOnly ? CKXCurveHost::Change::Data : CKXCurveHost::Change::Look);
}

QFont CKXCurve::MakeFont(int pixelHeight, int weight) const {
    QFont font;
    // Qt accepts only pixel sizes above zero, so smaller requests become 1.
    font.setPixelSize(std::max(pixelHeight, 1));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// There is one saved title rectangle, so a second Mark before Reset overwrites the first and the
// calls cannot be nested.
void CKXCurve::Mark() {
    CBaseCurve::Mark();
    m_markedTitleRect = m_titleRect;
}

void CKXCurve::Reset() {
    CBaseCurve::Reset();
    m_titleRect = m_markedTitleRect;
}

void CKXCurve::SetTitleWidth(int width) {
    // The title width is held twice, in the rectangle and in m_titleWidth, and the horizontal
    // mapping uses the latter. Both have to change together, as they also do in SetTitleRect.
    m_titleRect.right = m_titleRect.left + width;
    CBaseCurve::SetTitleWidth(width);
}

void CKXCurve::SetTitleHeight(int height) {
    // A row never gets lower than 5 pixels: with top at 100, a height of 2 puts bottom at 105.
    m_titleRect.bottom = m_titleRect.top + std::max(height, 5);
    Touch();
}

void CKXCurve::SetTitleRect(const CKXRect* rect) {
    if (!rect)
        return;
    m_titleRect = *rect;
    m_titleWidth = rect->Width();
    Touch();
}

// Precisions 1 to 9 print that many decimals; any other setting prints a whole number cut toward
// zero. A value of -7 with a ratio of 0.5 scales to -3.5 and reads "-3" at precision 0, or "-3.5"
// at precision 1.
std::string CKXCurve::GetScaleText(int value) const {
    const double scaled = value * m_valueRatio;
    char buffer[64];
    if (m_titlePrecision >= 1 && m_titlePrecision <= 9)
        std::snprintf(buffer, sizeof buffer, "%.*f", m_titlePrecision, scaled);
    else
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(std::trunc(scaled)));
    return buffer;
}

void CKXCurve::SetCurveColorAndWidth(COLORREF colour, int width) {
    m_curveColor = colour;
    m_curveWidth = width;
    Touch();
}

int CKXCurve::IsPointOnTitleTop(QPoint p) const {
    // The top edge can be hit 3 pixels to either side: with top at 100, y from 97 to 103 counts.
    return (p.x() > m_titleRect.left && p.x() < m_titleRect.right && std::abs(p.y() - m_titleRect.top) <= 3)
               ? 1
               : 0;
}

int CKXCurve::IsPointInCurve(QPoint p) const {
    // The x test spans the whole draw rectangle, so a title column inside it counts as well;
    // callers that need the plot alone also ask IsPointInTitle. The top row of pixels is excluded
    // and the bottom one included.
    return (p.x() > m_drawRect.left && p.x() < m_drawRect.right && p.y() > m_titleRect.top &&
            p.y() <= m_titleRect.bottom)
               ? 1
               : 0;
}

int CKXCurve::IsPointInTitle(QPoint p) const {
    return m_titleRect.Contains(p) ? 1 : 0;
}

void CKXCurve::SetVAxisTitleRange(int min, int max) {
    m_vAxisMin = min;
    m_vAxisMax = max;
    Touch();
}
void CKXCurve::SetVAxisTitleMin(int min) {
    m_vAxisMin = min;
    Touch();
}
void CKXCurve::SetVAxisTitleMax(int max) {
    m_vAxisMax = max;
    Touch();
}
void CKXCurve::GetVAxisTitleRange(int& min, int& max) const {
    min = m_vAxisMin;
    max = m_vAxisMax;
}
// A negative precision turns the text along the curve off, as the DrawCurve methods test for it.
void CKXCurve::SetCurveTextPrecision(int precision) {
    m_curveTextPrecision = precision;
    Touch();
}
void CKXCurve::SetValueRatio(double ratio) {
    m_valueRatio = ratio;
    Touch();
}
void CKXCurve::SetSmoothingMode(int mode) {
    m_smoothingMode = mode;
    Touch();
}
void CKXCurve::SetSmoothingCoefficient(double coefficient) {
    m_smoothingCoefficient = coefficient;
    Touch();
}
void CKXCurve::VAxisReverse(int reverse) {
    m_vAxisReverse = reverse;
    Touch();
}

void CKXCurve::AdjustSize() {
    // The window hands every curve its draw rectangle before the fonts follow it.
    const int h = m_drawRect.Height();
    // Each font grows with the window but keeps a minimum. A height of 1080 gives 18, 15, 13, 16
    // and 16 pixels in this order; a height of 600 gives the minimums 14, 12, 10, 12 and 14.
    m_mainTitleFont = MakeFont(std::max(14, h / 60));
    m_subTitleFont = MakeFont(std::max(12, h / 70));
    m_scaleFont = MakeFont(std::max(10, h / 80));
    m_eventFont = MakeFont(std::max(12, h / 65));
    m_curveTextFont = MakeFont(std::max(14, h / 65), QFont::Bold);
    Touch();
}

// Copies into target, or into a new curve with the same id and window when target is null; the
// caller then owns the new curve. An existing target keeps its own id and window, and fields are
// assigned directly, so it sends no Touch. Each flag leaves the target's own selection, points or
// events as they were.
CKXCurve* CKXCurve::Clone(unsigned flags, CKXCurve* target) {
    if (!target)
        target = std::make_unique<CKXCurve>(m_id, m_window).release();
    target->m_drawRect = m_drawRect;
    target->m_titleColor = m_titleColor;
    target->m_drawMode = m_drawMode;
    target->m_watermarkText = m_watermarkText;
    target->m_watermarkColor = m_watermarkColor;
    target->m_hAxisBase = m_hAxisBase;
    target->m_hAxisMin = m_hAxisMin;
    target->m_hAxisMax = m_hAxisMax;
    target->m_refreshLine = m_refreshLine;
    target->m_mainTitle = m_mainTitle;
    target->m_mainTitleColor = m_mainTitleColor;
    target->m_subTitle = m_subTitle;
    target->m_subTitleColor = m_subTitleColor;
    target->m_visible = m_visible;
    target->m_vAxisReverse = m_vAxisReverse;
    target->m_drawBackground = m_drawBackground;
    target->m_zoomEnabled = m_zoomEnabled;
    target->m_titleRect = m_titleRect;
    target->m_titleWidth = m_titleWidth;
    target->m_curveColor = m_curveColor;
    target->m_curveWidth = m_curveWidth;
    target->m_vAxisMin = m_vAxisMin;
    target->m_vAxisMax = m_vAxisMax;
    target->m_valueRatio = m_valueRatio;
    target->m_titlePrecision = m_titlePrecision;
    target->m_curveTextPrecision = m_curveTextPrecision;
    target->m_userData = m_userData;
    if (!(flags & kCloneNoSelection))
        target->m_selected = m_selected;
    if (!(flags & kCloneNoPoints))
        target->m_points = m_points;
    if (!(flags & kCloneNoEvents))
        target->m_events = m_events;
    return target;
}

// Makes room by dropping the oldest points in a block, because erasing at the front of a vector
// moves all that remain. With a maximum of 1000 and a removal of 200, the add that finds 1000
// points leaves 800 and then stores the 801st. A removal count of zero or less lets the list grow
// without limit.
void CKXCurve::CheckPoints() {
    if (m_removalCount <= 0 || static_cast<long long>(m_points.size()) < m_maxPoints)
        return;
    if (m_points.capacity() > static_cast<std::size_t>(m_maxPoints))
        m_points.shrink_to_fit();
    const auto removal = std::min(m_points.size(), static_cast<std::size_t>(m_removalCount));
    m_points.erase(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(removal));
    Touch(1);
}

void CKXCurve::AddPoint(int h, int value, int flag) {
    if (m_removalCount > 0)
        CheckPoints();
    // Points are appended as they come, without sorting. Callers must add them in rising
    // horizontal order, because the binary search in FirstPointReachingClip depends on it.
    m_points.emplace_back(h, value, flag);
    Touch(1);
}

void CKXCurve::ReservePoints(int count) {
    if (count > 0)
        m_points.reserve(static_cast<std::size_t>(count));
}
void CKXCurve::SetMaxPoints(int max, int removal) {
    m_maxPoints = max;
    m_removalCount = removal;
}
void CKXCurve::GetMaxPoints(int& max, int& removal) const {
    max = m_maxPoints;
    removal = m_removalCount;
}
void CKXCurve::RemoveAllPoints() {
    m_points.clear();
    Touch(1);
}

void CKXCurve::ShrinkPoints(int h, int capacity) {
    CPointSearch::DropBefore(m_points, CPointSearch::FirstNotBefore(m_points, h), capacity);
    Touch(1);
}

void CKXCurve::ReleaseExcessMemory() {
    m_points.shrink_to_fit();
}

void CKXCurve::CopyPoints(CKXCurve* source, int from, int to) {
    // With the curve as its own source, the list being read would also be the one being written.
    if (!source || source == this)
        return;
    if (CPointSearch::CopyAround(source->m_points, from, to, m_points))
        Touch(1);
}

void CKXCurve::OffsetCurve(int dh, int dv) {
    for (auto& p : m_points) {
        // Adding as unsigned makes an overflow wrap around, where signed addition would be
        // undefined behaviour.
        p.SetHAxisValue(
            static_cast<int>(static_cast<std::uint32_t>(p.GetHAxisValue()) + static_cast<std::uint32_t>(dh)));
        p.SetVAxisValue(
            static_cast<int>(static_cast<std::uint32_t>(p.GetVAxisValue()) + static_cast<std::uint32_t>(dv)));
    }
    Touch(1);
}

// Scales the distance from the value at the top edge to the title height, in 64 bits because the
// product can exceed an int. With a range of 0 to 100, top 50 and height 200, the value 75 lies 25
// below the maximum and maps to y 100; reversed, it lies 75 above the minimum and maps to y 200.
// An empty range puts every value on the top edge.
int CKXCurve::VAxisValueToPoint(int value) const {
    const std::int64_t range = static_cast<std::int64_t>(m_vAxisMax) - m_vAxisMin;
    const std::int64_t height = m_titleRect.Height();
    if (range == 0)
        return m_titleRect.top;
    const std::int64_t offset = m_vAxisReverse ? static_cast<std::int64_t>(value) - m_vAxisMin
                                               : static_cast<std::int64_t>(m_vAxisMax) - value;
    return static_cast<int>(m_titleRect.top + RoundDiv(offset * height, range));
}

// The inverse of VAxisValueToPoint: with the same range of 0 to 100, top 50 and height 200, y 100
// gives 75 again. The result is rounded, so a round trip can lose detail when one pixel covers
// several values.
int CKXCurve::VAxisPointToValue(int y) const {
    const std::int64_t range = static_cast<std::int64_t>(m_vAxisMax) - m_vAxisMin;
    const std::int64_t height = m_titleRect.Height();
    if (height == 0)
        return m_vAxisMin;
    const std::int64_t a = static_cast<std::int64_t>(y) - m_titleRect.top;
    if (m_vAxisReverse)
        return static_cast<int>(m_vAxisMin + RoundDiv(range * a, height));
    return static_cast<int>(m_vAxisMax - RoundDiv(range * a, height));
}

void CKXCurve::ValueToPoint(const CKXPoint& point, QPoint& out) const {
    out = QPoint(HAxisValueToPoint(point.GetHAxisValue()), VAxisValueToPoint(point.GetVAxisValue()));
}

// Places a sample of the previous page where its time would fall one span plus the deviation
// later. With an axis of 10000 to 20000, no deviation, title width 100 and a right edge of 1100,
// time 4000 lands on x 500, just where 14000 lies on the current page.
void CKXCurve::ValueToPointBeforeRefresh(const CKXPoint& point, QPoint& out) const {
    const std::int64_t span = static_cast<std::int64_t>(m_hAxisMax) - m_hAxisMin;
    const std::int64_t width = static_cast<std::int64_t>(m_drawRect.right) - m_titleWidth;
    const std::int64_t h =
        static_cast<std::int64_t>(point.GetHAxisValue()) + span + GetDeviation() - m_hAxisMin;
    const int x = span == 0 ? m_titleWidth : static_cast<int>(m_titleWidth + RoundDiv(h * width, span));
    out = QPoint(x, VAxisValueToPoint(point.GetVAxisValue()));
}

void CKXCurve::PointToValue(const QPoint& p, CKXPoint& out) const {
    out.SetHAxisValue(HAxisPointToValue(p.x()));
    out.SetVAxisValue(VAxisPointToValue(p.y()));
}

QPoint CKXCurve::MapPoint(const CKXPoint& point, int mapping) const {
    QPoint out;
    if (mapping)
        ValueToPoint(point, out);
    else
        ValueToPointBeforeRefresh(point, out);
    return out;
}

int CKXCurve::GetDeviation() const {
    return m_host ? m_host->SweepDeviation() : 0;
}
int CKXCurve::IsAutoScrolling() const {
    return m_host ? m_host->AutoScrollDirection() : 0;
}

const CKXPoint* CKXCurve::TallestPointInColumn(int& x, std::size_t& index, int& time) const {
    // Right of the refresh line the screen still shows the previous page, so x moves left by one
    // page plus the deviation before it is turned into a time. With a page 1000 pixels wide and no
    // deviation, 500 becomes -500. The caller's x is changed too.
    if (m_drawMode == Realtime && x > HAxisValueToPoint(m_refreshLine))
        x -= HAxisValueToPoint(m_hAxisMax) - HAxisValueToPoint(m_hAxisMin - GetDeviation());
    time = HAxisPointToValue(x);
    return CPointSearch::TallestInColumn(m_points, x, time, index,
                                         [this](int ms) { return HAxisValueToPoint(ms); });
}

// Takes the sample found in the pixel column if there is one, otherwise interpolates between the
// neighbours. It returns 0 and leaves out alone when no value can be given.
int CKXCurve::GetUniqueVAxisValue(int x, CKXPoint& out) const {
    std::size_t i = 0;
    int t = 0;
    const CKXPoint* best = TallestPointInColumn(x, i, t);
    // This test has to precede the use of m_points[i] below, since the index may equal the size.
    if (i == m_points.size())
        return 0;
    if (best) {
        out = *best;
        return 1;
    }
    // A point not joined to the one before it marks a gap, where no value is made up.
    if (i == 0 || !m_points[i].IsJoined())
        return 0;
    const CKXPoint& a = m_points[i - 1];
    const CKXPoint& b = m_points[i];
    const std::int64_t dv = static_cast<std::int64_t>(b.GetVAxisValue()) - a.GetVAxisValue();
    const std::int64_t dt = static_cast<std::int64_t>(t) - a.GetHAxisValue();
    const std::int64_t span = static_cast<std::int64_t>(b.GetHAxisValue()) - a.GetHAxisValue();
    out.SetHAxisValue(t);
    // Between (1000, 20) and (1100, 70), time 1040 gives 20 + 50 * 40 / 100 = 40. Two points at
    // the same time yield the earlier one's value instead of a division by zero.
    out.SetVAxisValue(static_cast<int>(a.GetVAxisValue() + (span == 0 ? 0 : dv * dt / span)));
    return 1;
}

int CKXCurve::GetMinDistance(QPoint p) const {
    constexpr int kFar = 46341;
    // Held in 64 bits so that adding or subtracting 1000 cannot overflow before the window is cut
    // to the visible range.
    const std::int64_t t = HAxisPointToValue(p.x());
    const double d = CPointSearch::MinDistance2(
        m_points, m_hAxisMin, static_cast<int>(std::max<std::int64_t>(m_hAxisMin, t - 1000)),
        static_cast<int>(std::min<std::int64_t>(m_hAxisMax, t + 1000)), p,
        [this](const CKXPoint& point) {
            QPoint at;
            ValueToPoint(point, at);
            return at;
        },
        [this](QPoint q, QPoint a, QPoint b) {
            return PointToSegDist2(q.x(), q.y(), a.x(), a.y(), b.x(), b.y());
        });
    // A negative result from the search means there is no distance to report. Adding 0.5 rounds to
    // the nearest pixel: a squared distance of 8 gives 3.
    return d < 0 ? kFar : static_cast<int>(std::sqrt(d) + 0.5);
}

// Later steps paint over earlier ones, so the title, the scale and the selection frame end up
// above the curve and the events. Event boxes are drawn in History mode alone.
void CKXCurve::Draw(QPainter* dc) {
    if (m_drawBackground)
        DrawBackground(dc);
    DrawCurve(dc);
    if (m_drawMode == History)
        DrawEventsInView(dc);
    DrawTitle(dc);
    DrawScale(dc);
    DrawState(dc);
}

void CKXCurve::DrawBackground(QPainter*) {}

void CKXCurve::DrawCurve(QPainter* dc) {
    if (m_titleWidth >= m_drawRect.right)
        return;
    DrawCurve(dc, m_points);
    if (m_curveTextPrecision >= 0 && IsAutoScrolling() == 0) {
        // The sweep shows two pages, so its text takes one pass for the previous page and one for
        // the current. History has just the current page.
        if (m_drawMode != History)
            DrawCurveText(dc, 0);
        DrawCurveText(dc, 1);
    }
}

void CKXCurve::DrawCurve(QPainter* dc, int from, int to) {
    if (m_titleWidth >= m_drawRect.right)
        return;
    DrawCurve(dc, m_points, from, to);
    if (m_curveTextPrecision >= 0 && IsAutoScrolling() == 0)
        DrawCurveText(dc, 1);
}

// The common path of the range drawing methods: from and to are times, xFrom and xTo the pixels
// that bound the strip. Choose turns the times into the indexes first and last, and nothing is
// drawn if it finds no points.
void CKXCurve::DrawRange(QPainter* dc, std::vector<CKXPoint>& points, int from, int to, int xFrom, int xTo,
                         int mapping) {
    int first = 0;
    int last = -1;
    if (from >= to || !CLineStroke::Choose(points, from, to, first, last))
        return;
    bool smooth = m_smoothingMode == 1;
    // Mode 2 smooths only while points are sparse. With a coefficient of 0.5, an index distance of
    // 300 over 1000 pixels is 0.3 and is smoothed, while 800 gives 0.8 and is drawn straight. A
    // strip without width is never smoothed in this mode.
    if (m_smoothingMode == 2)
        smooth =
            !(xFrom >= xTo || static_cast<double>(last - first) / (xTo - xFrom) > m_smoothingCoefficient);
    // A live signal beyond its scale stays in its own row rather than
    // drawing over the channels above and below.
    const bool clip = m_drawMode != History && m_titleRect.Height() > 0;
    if (clip) {
        dc->save();
        // Intersecting keeps a clip the caller has already set, and the save and restore pair
        // brings it back afterwards.
        dc->setClipRect(
            QRect(m_drawRect.left, m_titleRect.top, m_drawRect.right - m_drawRect.left, m_titleRect.Height()),
            Qt::IntersectClip);
    }
    if (smooth)
        DrawSmoothCurveLine(dc, points, first, last, xFrom, xTo, mapping);
    else
        DrawCurveLine(dc, points, first, last, xFrom, xTo, mapping);
    if (clip)
        dc->restore();
}

void CKXCurve::DrawCurve(QPainter* dc, std::vector<CKXPoint>& points, int from, int to) {
    if (points.empty() || GetTitleHeight() <= 0 || from >= to)
        return;
    DrawRange(dc, points, from, to, HAxisValueToPoint(from), HAxisValueToPoint(to), 1);
}

void CKXCurve::DrawCurve(QPainter* dc, std::vector<CKXPoint>& points) {
    if (points.empty() || GetTitleHeight() <= 0)
        return;
    const int plotLeft = m_drawRect.left + m_titleWidth;
    if (m_drawMode == History) {
        if (m_hAxisMin < m_hAxisMax)
            DrawRange(dc, points, m_hAxisMin, m_hAxisMax, plotLeft, m_drawRect.right, 1);
        return;
    }
    // The sweep: the previous page right of the refresh line, the current one left of it.
    const int r = m_refreshLine;
    const int xr = HAxisValueToPoint(r);
    const int d = GetDeviation();
    const int s = GetHAxisSpan();
    // With an axis of 10000 to 20000, a span of 10000, no deviation and the refresh line at 13000,
    // this draws times 3000 to 10000 right of the line, and the next call draws 10000 to 13000
    // left of it.
    DrawRange(dc, points, r - d - s, m_hAxisMin - d, xr, m_drawRect.right, 0);
    DrawRange(dc, points, m_hAxisMin, r, plotLeft, xr, 1);
}

void CKXCurve::DrawCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last, int xFrom,
                             int xTo, int mapping) {
    StrokeStraight(dc, points, first, last, xFrom, xTo, mapping);
}

void CKXCurve::DrawSmoothCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last,
                                   int xFrom, int xTo, int mapping) {
    StrokeSmooth(dc, points, first, last, xFrom, xTo, mapping);
}

// Finds a later start so that points well left of the clip need not be stroked. The binary search
// needs mapped x values that never decrease from first to last.
int CKXCurve::FirstPointReachingClip(QPainter* dc, const std::vector<CKXPoint>& points, int first, int last,
                                     int xFrom, int mapping) const {
    if (!dc->hasClipping() || last - first < 2 || m_hAxisMax <= m_hAxisMin)
        return first;
    // A point this far left of the clip starts a line that reaches it the
    // same way whether the points before it are drawn or not.
    const int cut = dc->clipBoundingRect().toAlignedRect().left() - std::max(m_curveWidth, 1) - 2;
    const auto begin = points.begin() + first + 1;
    const auto end = points.begin() + last;
    const auto reaching = std::partition_point(
        begin, end, [this, mapping, cut](const CKXPoint& p) { return MapPoint(p, mapping).x() < cut; });
    if (reaching == begin)
        return first;
    // One point left of the cut is kept, because its line leads into the clip. With a cut at 397
    // and points at x 390, 396 and 398, stroking starts at 396.
    const auto start = std::prev(reaching);
    // A start left of the strip would alter how the line enters at xFrom, so the full range is
    // kept.
    if (MapPoint(*start, mapping).x() < xFrom)
        return first;
    return static_cast<int>(start - points.begin());
}

void CKXCurve::StrokeStraight(QPainter* dc, const std::vector<CKXPoint>& points, int first, int last,
                              int xFrom, int xTo, int mapping) {
    // A sweep strip clips a range that starts well left of it.
    first = FirstPointReachingClip(dc, points, first, last, xFrom, mapping);
    CCurveStroker pen(dc, m_curveColor, m_curveWidth);
    // Linear gets the same fields that VAxisValueToPoint reads, so a change to that mapping must
    // be matched here or curves will no longer line up with ValueToPoint. The previous page, a
    // non-linear axis and an empty axis range take the slower path through MapPoint.
    if (mapping && HasLinearVAxis() && m_hAxisMax != m_hAxisMin && m_vAxisMax != m_vAxisMin) {
        // The common case without virtual calls per point.
        CLineStroke::Linear linear;
        linear.hMin = m_hAxisMin;
        linear.span = static_cast<std::int64_t>(m_hAxisMax) - m_hAxisMin;
        linear.titleWidth = m_titleWidth;
        linear.width = static_cast<std::int64_t>(m_drawRect.right) - m_titleWidth;
        linear.top = m_titleRect.top;
        linear.height = m_titleRect.Height();
        linear.vMin = m_vAxisMin;
        linear.vMax = m_vAxisMax;
        linear.reverse = m_vAxisReverse != 0;
        CLineStroke::Straight(pen, points, first, last, xFrom, xTo, linear);
        return;
    }
    CLineStroke::Straight(pen, points, first, last, xFrom, xTo,
                          [this, mapping](const CKXPoint& p) { return MapPoint(p, mapping); });
}

void CKXCurve::StrokeSmooth(QPainter* dc, const std::vector<CKXPoint>& points, int first, int last, int xFrom,
                            int xTo, int mapping) {
    // Smoothed lines are always 1 wide; m_curveWidth applies to straight ones.
    CCurveStroker pen(dc, m_curveColor, 1);
    CLineStroke::Smooth(pen, points, first, last, xFrom, xTo,
                        [this, mapping](const CKXPoint& p) { return MapPoint(p, mapping); });
}

void CKXCurve::DrawCurveText(QPainter* dc, int mapping) {
    DrawCurveText(dc, m_points, mapping);
}

void CKXCurve::DrawCurveText(QPainter* dc, std::vector<CKXPoint>& points, int mapping) {
    CCurveRowPainter(*this).CurveText(dc, points, mapping);
}

void CKXCurve::DrawTitle(QPainter* dc) {
    CCurveRowPainter(*this).Title(dc);
}

void CKXCurve::DrawScale(QPainter* dc) {
    CCurveRowPainter(*this).Scale(dc);
}

void CKXCurve::DrawState(QPainter* dc) {
    if (!m_selected)
        return;
    dc->save();
    dc->setPen(QPen(Qt::black, 1, Qt::DotLine));
    dc->setBrush(Qt::NoBrush);
    // A one-pixel pen paints one pixel beyond the given width and height, so taking off 2 keeps
    // the right and bottom edges of the frame inside the title rectangle.
    dc->drawRect(m_titleRect.left, m_titleRect.top, m_titleRect.Width() - 2, m_titleRect.Height() - 2);
    dc->restore();
}

void CKXCurve::DrawTime(QPainter* dc) {
    CCurveRowPainter(*this).TimeAxis(dc);
}

void CKXCurve::DrawEventsInView(QPainter* dc) {
    for (int g = 0; g < kEventGroupCount; ++g)
        if (CKXCurve* main = GetMainBindCurve(static_cast<EventGroups>(g)))
            DrawEventListInView(dc, main->m_events[g]);
}

void CKXCurve::DrawEventListInView(QPainter* dc, EventList& events) {
    for (auto it = CEventList::FirstInView(events, m_hAxisMin);
         it != events.end() && it->GetStart() < m_hAxisMax; ++it)
        if (it->IsVisible())
            DrawEventBox(dc, &*it);
}

void CKXCurve::DrawEventOnBoundCurves(QPainter* dc, CKXEvent* event) {
    if (!event)
        return;
    // The remainder keeps the group number within the array of bindings.
    const Binding* binding = m_bindings[event->GetGroup() % kEventGroupCount];
    if (!binding || !m_host) {
        DrawEventBox(dc, event);
        return;
    }
    // Counting starts at 1, so entry 0 of the binding gets no box from this loop. The host may
    // return null for an entry, which is skipped.
    for (std::size_t k = 1; k < binding->size(); ++k) {
        CKXCurve* curve = m_host->CurveOf((*binding)[k]);
        if (curve && curve->IsVisible())
            curve->DrawEventBox(dc, event);
    }
}

void CKXCurve::DrawEventBox(QPainter* dc, CKXEvent* event) {
    CCurveRowPainter(*this).EventBox(dc, event);
}

std::string CKXCurve::GetDurationText(int spanMs) {
    // Built from numbers of any length: no fixed buffer to overflow.
    return std::to_string(spanMs / 1000) + "." + std::to_string(spanMs / 100 - (spanMs / 1000) * 10) + "s";
}

int CKXCurve::SaveImage(const std::filesystem::path& path) {
    return SaveImage(path, m_drawRect.Width(), m_titleRect.Height());
}

// Draws the row at the image origin by swapping the rectangles for a moment. Mark and Reset
// enclose the swap, so an early return added between them would leave the curve misplaced on
// screen.
int CKXCurve::SaveImage(const std::filesystem::path& path, int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(CKXColor::ToQColor(m_host ? m_host->PlotBackground() : 0x00FFFFFF));
    Mark();
    const int oldDrawHeight = m_drawRect.Height();
    m_drawRect = CKXRect(0, 0, width, oldDrawHeight);
    m_titleRect = CKXRect(0, 0, m_titleWidth, height);
    {
        // The inner scope ends the painter before the image is written to the file.
        QPainter painter(&image);
        Draw(&painter);
    }
    Reset();
    return BitMapToFile(image, path);
}

} // namespace QEL::VY7::Curve
