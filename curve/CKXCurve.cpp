#include "curve/CKXCurve.h"

#include "curve/CKXContainer.h"
#include "curve/CKXHandler.h"
#include "curve/internal/CCurveStroker.h"
#include "curve/internal/CEventList.h"
#include "curve/internal/CTimeAxisTicks.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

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
    return (num + (den >> 1)) / den;
}

// Value ranges up to this size map rows through a table.
constexpr std::int64_t kMaxRowTable = 1 << 16;

std::vector<CKXPoint>::const_iterator FirstAfter(const std::vector<CKXPoint>& points,
                                                 std::vector<CKXPoint>::const_iterator from, int time) {
    return std::upper_bound(from, points.end(), CKXPoint(time, 0, 0), CKXPoint::CompareByHAxisValue);
}

std::vector<CKXPoint>::const_iterator FirstNotBefore(const std::vector<CKXPoint>& points, int time) {
    return std::lower_bound(points.begin(), points.end(), CKXPoint(time, 0, 0),
                            CKXPoint::CompareByHAxisValue);
}

int Interpolate(int y0, int y1, int x0, int x1, int x) {
    if (x1 == x0)
        return y1;
    return static_cast<int>(y1 + static_cast<std::int64_t>(y0 - y1) * (x1 - x) / (x1 - x0));
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

template <class Map>
void StrokeStraightImpl(CCurveStroker& pen, const std::vector<CKXPoint>& points, int first, int last,
                        int xFrom, int xTo, const Map& mapPoint) {
    const auto joined = [&points](int i) { return points[static_cast<std::size_t>(i)].IsJoined(); };
    const auto map = [&](int i) { return mapPoint(points[static_cast<std::size_t>(i)]); };

    QPoint p0 = map(first);
    if (first == last) {
        pen.SetPixel(p0);
        return;
    }
    QPoint prev;
    int i = first + 1;
    if (p0.x() < xFrom) {
        const QPoint p1 = map(first + 1);
        pen.MoveTo(QPoint(xFrom, Interpolate(p0.y(), p1.y(), p0.x(), p1.x(), xFrom)));
        if (p1.x() >= xTo) {
            pen.LineTo(QPoint(xTo, Interpolate(p0.y(), p1.y(), p0.x(), p1.x(), xTo)));
            return;
        }
        pen.LineTo(p1);
        if (first + 1 == last)
            return;
        prev = p1;
        i = first + 2;
    } else {
        pen.MoveTo(p0);
        prev = p0;
    }
    bool increased = false;
    // A point that ends a run of one is drawn as a single pixel.
    const auto isolatedPrevious = [&](int k) {
        if (!joined(k - 1) || k == first + 1)
            pen.SetPixel(prev);
    };
    for (; i <= last - 1; ++i) {
        QPoint cur = map(i);
        if (cur.x() == prev.x() && joined(i)) {
            // Joined points in one column collapse into one vertical line.
            int low = std::min(prev.y(), cur.y());
            int high = std::max(prev.y(), cur.y());
            const bool downward = !increased;
            int j = i;
            QPoint runEnd = cur;
            while (j + 1 <= last - 1 && joined(j + 1)) {
                const QPoint next = map(j + 1);
                if (next.x() != cur.x())
                    break;
                low = std::min(low, next.y());
                high = std::max(high, next.y());
                runEnd = next;
                ++j;
            }
            if (downward && i != first + 1) {
                pen.MoveTo(QPoint(cur.x(), high));
                pen.LineTo(QPoint(cur.x(), low));
            } else {
                pen.MoveTo(QPoint(cur.x(), low));
                pen.LineTo(QPoint(cur.x(), high));
            }
            pen.MoveTo(runEnd);
            increased = runEnd.y() > prev.y();
            prev = runEnd;
            i = j;
            continue;
        }
        if (!joined(i)) {
            isolatedPrevious(i);
            pen.MoveTo(cur);
        } else {
            pen.LineTo(cur);
        }
        increased = cur.y() > prev.y();
        prev = cur;
    }
    const QPoint end = map(last);
    if (end.x() > xTo) {
        pen.LineTo(QPoint(xTo, Interpolate(prev.y(), end.y(), prev.x(), end.x(), xTo)));
    } else if (!joined(last)) {
        isolatedPrevious(last);
        pen.SetPixel(end);
    } else {
        pen.LineTo(end);
    }
}

} // namespace

CKXCurve::CKXCurve(unsigned id, CKXContainer* window) : m_id(id), m_window(window) {
    m_mainTitleFont = MakeFont(12);
    m_subTitleFont = MakeFont(10);
    m_scaleFont = MakeFont(10);
    m_curveTextFont = MakeFont(15, QFont::Bold);
    m_eventFont = MakeFont(12);
}

CKXCurve::~CKXCurve() {
    // Anything of the window that points into this curve must not outlive it.
    if (m_window) {
        if (m_window->GetSelectedEventCurve() == this)
            m_window->SelectEvent(nullptr, nullptr);
        if (m_window->GetSelectedCurve() == this)
            m_window->ClearSelection();
    }
}

QFont CKXCurve::MakeFont(int pixelHeight, int weight) const {
    QFont font;
    font.setPixelSize(std::max(pixelHeight, 1));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// ---- geometry and settings -------------------------------------------------

void CKXCurve::Mark() {
    CBaseCurve::Mark();
    m_markedTitleRect = m_titleRect;
}

void CKXCurve::Reset() {
    CBaseCurve::Reset();
    m_titleRect = m_markedTitleRect;
}

void CKXCurve::SetTitleWidth(int width) {
    CBaseCurve::SetTitleWidth(width);
    m_titleRect.right = m_titleRect.left + width;
}

unsigned CKXCurve::GetID() const {
    return m_id;
}
CKXCurve::CurveTypes CKXCurve::GetType() const {
    return TypeWaveform;
}
void CKXCurve::SetMainTitleText(const std::string& text) {
    m_mainTitle = text;
}
const std::string& CKXCurve::GetMainTitleText() const {
    return m_mainTitle;
}
void CKXCurve::SetSubTitleText(const std::string& text) {
    m_subTitle = text;
}
const std::string& CKXCurve::GetSubTitleText() const {
    return m_subTitle;
}
void CKXCurve::SetMainTitleTextColor(COLORREF colour) {
    m_mainTitleColor = colour;
}
COLORREF CKXCurve::GetMainTitleTextColor() const {
    return m_mainTitleColor;
}
void CKXCurve::SetSubTitleTextColor(COLORREF colour) {
    m_subTitleColor = colour;
}
COLORREF CKXCurve::GetSubTitleTextColor() const {
    return m_subTitleColor;
}
void CKXCurve::SetTitleHeight(int height) {
    m_titleRect.bottom = m_titleRect.top + std::max(height, 5);
}
int CKXCurve::GetTitleHeight() const {
    return m_titleRect.Height();
}

void CKXCurve::SetTitleRect(const CKXRect* rect) {
    if (!rect)
        return;
    m_titleRect = *rect;
    m_titleWidth = rect->Width();
}

const CKXRect* CKXCurve::GetTitleRect() const {
    return &m_titleRect;
}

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
}

COLORREF CKXCurve::GetCurveColor() const {
    return m_curveColor;
}
int CKXCurve::GetCurveWidth() const {
    return m_curveWidth;
}

int CKXCurve::IsPointOnTitleTop(QPoint p) const {
    return (p.x() > m_titleRect.left && p.x() < m_titleRect.right && std::abs(p.y() - m_titleRect.top) <= 3)
               ? 1
               : 0;
}

int CKXCurve::IsPointInCurve(QPoint p) const {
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
}
void CKXCurve::SetVAxisTitleMin(int min) {
    m_vAxisMin = min;
}
void CKXCurve::SetVAxisTitleMax(int max) {
    m_vAxisMax = max;
}
void CKXCurve::GetVAxisTitleRange(int& min, int& max) const {
    min = m_vAxisMin;
    max = m_vAxisMax;
}
int CKXCurve::GetVAxisTitleMin() const {
    return m_vAxisMin;
}
int CKXCurve::GetVAxisTitleMax() const {
    return m_vAxisMax;
}
void CKXCurve::SetTitlePrecision(int precision) {
    m_titlePrecision = precision;
}
int CKXCurve::GetTitlePrecision() const {
    return m_titlePrecision;
}
void CKXCurve::SetCurveTextPrecision(int precision) {
    m_curveTextPrecision = precision;
}
int CKXCurve::GetCurveTextPrecision() const {
    return m_curveTextPrecision;
}
void CKXCurve::SetValueRatio(double ratio) {
    m_valueRatio = ratio;
}
double CKXCurve::GetValueRatio() const {
    return m_valueRatio;
}
void CKXCurve::SetSmoothingMode(int mode) {
    m_smoothingMode = mode;
}
int CKXCurve::GetSmoothingMode() const {
    return m_smoothingMode;
}
void CKXCurve::SetSmoothingCoefficient(double coefficient) {
    m_smoothingCoefficient = coefficient;
}
double CKXCurve::GetSmoothingCoefficient() const {
    return m_smoothingCoefficient;
}
void CKXCurve::VAxisReverse(int reverse) {
    m_vAxisReverse = reverse;
}

void CKXCurve::AdjustSize() {
    const int h = m_window ? m_window->GetDrawRect()->Height() : m_drawRect.Height();
    m_mainTitleFont = MakeFont(std::max(14, h / 60));
    m_subTitleFont = MakeFont(std::max(12, h / 70));
    m_scaleFont = MakeFont(std::max(10, h / 80));
    m_eventFont = MakeFont(std::max(12, h / 65));
    m_curveTextFont = MakeFont(std::max(14, h / 65), QFont::Bold);
}

CKXCurve* CKXCurve::Clone(unsigned flags, CKXCurve* target) {
    if (!target)
        target = new CKXCurve(m_id, m_window);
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

// ---- points ------------------------------------------------------------------

void CKXCurve::CheckPoints() {
    if (m_removalCount <= 0 || static_cast<long long>(m_points.size()) < m_maxPoints)
        return;
    if (m_points.capacity() > static_cast<std::size_t>(m_maxPoints))
        m_points.shrink_to_fit();
    const auto removal = std::min(m_points.size(), static_cast<std::size_t>(m_removalCount));
    m_points.erase(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(removal));
}

void CKXCurve::AddPoint(int h, int value, int flag) {
    if (m_removalCount > 0)
        CheckPoints();
    m_points.emplace_back(h, value, flag);
}

int CKXCurve::HasPoints() const {
    return m_points.empty() ? 0 : 1;
}
int CKXCurve::GetPointCount() const {
    return static_cast<int>(m_points.size());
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
}

void CKXCurve::ShrinkPoints(int h, int capacity) {
    const auto keep = FirstNotBefore(m_points, h) - m_points.cbegin();
    if (capacity >= 0 && static_cast<std::size_t>(capacity) == m_points.capacity()) {
        m_points.erase(m_points.begin(), m_points.begin() + keep);
        return;
    }
    std::vector<CKXPoint> kept;
    kept.reserve(static_cast<std::size_t>(std::max(capacity, 0)));
    kept.assign(m_points.begin() + keep, m_points.end());
    m_points.swap(kept);
}

void CKXCurve::ReleaseExcessMemory() {
    m_points.shrink_to_fit();
}

void CKXCurve::CopyPoints(CKXCurve* source, int from, int to) {
    if (!source || source == this)
        return;
    const auto& src = source->m_points;
    auto p = FirstAfter(src, src.begin(), from);
    if (p == src.end())
        return;
    if (p != src.begin())
        --p;
    auto q = FirstAfter(src, p + 1, to);
    if (q != src.end())
        ++q;
    std::vector<CKXPoint> copy;
    copy.reserve(static_cast<std::size_t>(q - p));
    copy.assign(p, q);
    m_points.swap(copy);
}

int CKXCurve::GetHAxisDataMin() const {
    return m_points.empty() ? 0 : m_points.front().GetHAxisValue();
}
int CKXCurve::GetHAxisDataMax() const {
    return m_points.empty() ? 0 : m_points.back().GetHAxisValue();
}

void CKXCurve::OffsetCurve(int dh, int dv) {
    for (auto& p : m_points) {
        p.SetHAxisValue(
            static_cast<int>(static_cast<std::uint32_t>(p.GetHAxisValue()) + static_cast<std::uint32_t>(dh)));
        p.SetVAxisValue(
            static_cast<int>(static_cast<std::uint32_t>(p.GetVAxisValue()) + static_cast<std::uint32_t>(dv)));
    }
}

// ---- mapping -------------------------------------------------------------------

int CKXCurve::VAxisValueToPoint(int value) const {
    const std::int64_t range = static_cast<std::int64_t>(m_vAxisMax) - m_vAxisMin;
    const std::int64_t height = m_titleRect.Height();
    if (range == 0)
        return m_titleRect.top;
    const std::int64_t offset = m_vAxisReverse ? static_cast<std::int64_t>(value) - m_vAxisMin
                                               : static_cast<std::int64_t>(m_vAxisMax) - value;
    return static_cast<int>(m_titleRect.top + RoundDiv(offset * height, range));
}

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
    return m_window ? m_window->GetDeviation() : 0;
}
int CKXCurve::IsAutoScrolling() const {
    return m_window ? m_window->GetAutoScrollState() : 0;
}

const CKXPoint* CKXCurve::TallestPointInColumn(int& x, std::size_t& index, int& time) const {
    if (m_drawMode == Realtime && x > HAxisValueToPoint(m_refreshLine))
        x -= HAxisValueToPoint(m_hAxisMax) - HAxisValueToPoint(m_hAxisMin - GetDeviation());
    time = HAxisPointToValue(x);
    index = static_cast<std::size_t>(FirstNotBefore(m_points, time) - m_points.begin());
    const CKXPoint* best = nullptr;
    auto consider = [&](std::size_t k) {
        if (!best || m_points[k].GetVAxisValue() > best->GetVAxisValue())
            best = &m_points[k];
    };
    for (std::size_t k = index; k-- > 0 && HAxisValueToPoint(m_points[k].GetHAxisValue()) == x;)
        consider(k);
    for (std::size_t k = index; k < m_points.size() && HAxisValueToPoint(m_points[k].GetHAxisValue()) == x;
         ++k)
        consider(k);
    return best;
}

int CKXCurve::GetUniqueVAxisValue(int x, CKXPoint& out) const {
    std::size_t i = 0;
    int t = 0;
    const CKXPoint* best = TallestPointInColumn(x, i, t);
    if (i == m_points.size())
        return 0;
    if (best) {
        out = *best;
        return 1;
    }
    if (i == 0 || !m_points[i].IsJoined())
        return 0;
    const CKXPoint& a = m_points[i - 1];
    const CKXPoint& b = m_points[i];
    const std::int64_t dv = static_cast<std::int64_t>(b.GetVAxisValue()) - a.GetVAxisValue();
    const std::int64_t dt = static_cast<std::int64_t>(t) - a.GetHAxisValue();
    const std::int64_t span = static_cast<std::int64_t>(b.GetHAxisValue()) - a.GetHAxisValue();
    out.SetHAxisValue(t);
    out.SetVAxisValue(static_cast<int>(a.GetVAxisValue() + (span == 0 ? 0 : dv * dt / span)));
    return 1;
}

int CKXCurve::GetMinDistance(QPoint p) const {
    constexpr int kFar = 46341;
    if (m_points.empty())
        return kFar;
    const int t = HAxisPointToValue(p.x());
    const int low = static_cast<int>(std::max<std::int64_t>(m_hAxisMin, static_cast<std::int64_t>(t) - 1000));
    const int high =
        static_cast<int>(std::min<std::int64_t>(m_hAxisMax, static_cast<std::int64_t>(t) + 1000));
    auto first = FirstAfter(m_points, m_points.begin(), low);
    if (first != m_points.end() && first != m_points.begin() &&
        std::prev(first)->GetHAxisValue() >= m_hAxisMin)
        --first;
    auto last = FirstAfter(m_points, m_points.begin(), high);
    if (last == m_points.end())
        last = std::prev(m_points.end());
    if (first == m_points.end() || last < first)
        return kFar;
    QPoint prev;
    ValueToPoint(*first, prev);
    double d = PointToSegDist2(p.x(), p.y(), prev.x(), prev.y(), prev.x(), prev.y());
    for (auto it = first + 1; it <= last; ++it) {
        QPoint cur;
        ValueToPoint(*it, cur);
        const double di = it->IsJoined() ? PointToSegDist2(p.x(), p.y(), prev.x(), prev.y(), cur.x(), cur.y())
                                         : PointToSegDist2(p.x(), p.y(), cur.x(), cur.y(), cur.x(), cur.y());
        d = std::min(d, di);
        prev = cur;
    }
    return static_cast<int>(std::sqrt(d) + 0.5);
}

// ---- events ------------------------------------------------------------------------

CKXEvent* CKXCurve::AddEvent(EventGroups group, int type, unsigned id, int start, int end) {
    return CEventList::Insert(m_events[group], CKXEvent(group, static_cast<unsigned>(type), id, start, end));
}

CKXEvent* CKXCurve::AddEvent(EventList& list, const CKXEvent& event) {
    return CEventList::Insert(list, event);
}

CKXEvent* CKXCurve::GetEventByID(unsigned id) {
    for (auto& list : m_events)
        for (auto& e : list)
            if (e.GetID() == id)
                return &e;
    return nullptr;
}

CKXEvent* CKXCurve::GetUniqueEvent() {
    for (auto& list : m_events)
        if (!list.empty())
            return &list.front();
    return nullptr;
}

int CKXCurve::SelectEvent(unsigned id) {
    CKXEvent* event = GetEventByID(id);
    if (!event)
        return 0;
    if (m_window)
        m_window->SelectEvent(this, event);
    return 1;
}

void CKXCurve::SwapEvent(CKXCurve* other, EventGroups group) {
    if (!other || other == this)
        return;
    m_events[group].swap(other->m_events[group]);
}

void CKXCurve::SwapEvent(CKXCurve* other) {
    if (!other || other == this)
        return;
    for (int g = 0; g < kEventGroupCount; ++g)
        m_events[g].swap(other->m_events[g]);
}

void CKXCurve::MoveEvent(CKXCurve* target, EventGroups group, int type) {
    if (!target || target == this)
        return;
    CKXEvent* selected =
        m_window && m_window->GetSelectedEventCurve() == this ? m_window->GetSelectedEvent() : nullptr;
    bool reselect = false;
    EventList moved;
    auto& list = m_events[group];
    for (auto it = list.begin(); it != list.end();) {
        auto next = std::next(it);
        if (it->GetType() == static_cast<unsigned>(type)) {
            reselect = reselect || &*it == selected;
            moved.splice(moved.end(), list, it);
        }
        it = next;
    }
    CEventList::Merge(target->m_events[group], moved);
    if (reselect)
        m_window->SelectEvent(target, selected);
}

void CKXCurve::MoveEvent(CKXCurve* target, EventGroups group) {
    if (!target || target == this)
        return;
    CKXEvent* selected =
        m_window && m_window->GetSelectedEventCurve() == this ? m_window->GetSelectedEvent() : nullptr;
    const bool reselect = selected && selected->GetGroup() == static_cast<unsigned>(group);
    CEventList::Merge(target->m_events[group], m_events[group]);
    // List nodes move without copying, so the selected event is still the same object.
    if (reselect)
        m_window->SelectEvent(target, selected);
}

void CKXCurve::MoveEvent(CKXCurve* target) {
    for (int g = 0; g < kEventGroupCount; ++g)
        MoveEvent(target, static_cast<EventGroups>(g));
}

void CKXCurve::ReleaseSelection(const CKXEvent* event) {
    if (m_window && m_window->GetSelectedEvent() == event)
        m_window->ClearSelection();
}

void CKXCurve::RemoveEvent(CKXEvent* event) {
    for (auto& list : m_events) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (&*it == event) {
                ReleaseSelection(event);
                list.erase(it);
                return;
            }
        }
    }
}

void CKXCurve::RemoveEvent(unsigned id) {
    if (CKXEvent* event = GetEventByID(id))
        RemoveEvent(event);
}

void CKXCurve::RemoveEventByType(EventGroups group, int type) {
    auto& list = m_events[group];
    for (auto it = list.begin(); it != list.end();) {
        if (it->GetType() == static_cast<unsigned>(type)) {
            ReleaseSelection(&*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

void CKXCurve::RemoveEventByType(int type) {
    for (int g = 0; g < kEventGroupCount; ++g)
        RemoveEventByType(static_cast<EventGroups>(g), type);
}

void CKXCurve::RemoveEventByGroup(EventGroups group) {
    if (m_window && m_window->GetSelectedEventCurve() == this && m_window->GetSelectedEvent() &&
        m_window->GetSelectedEvent()->GetGroup() == static_cast<unsigned>(group))
        m_window->SelectEvent(nullptr, nullptr);
    m_events[group].clear();
}

void CKXCurve::RemoveAllEvent() {
    if (m_window && m_window->GetSelectedEventCurve() == this)
        m_window->ClearSelection();
    for (auto& list : m_events)
        list.clear();
}

int CKXCurve::IsEventConflict(EventGroups group, int start, int end) const {
    return CEventList::Conflicts(m_events[group], start, end) ? 1 : 0;
}

void CKXCurve::RemoveAllData() {
    RemoveAllPoints();
    RemoveAllEvent();
}

int CKXCurve::SetDefaultEvent(EventGroups group, unsigned type) {
    m_defaultEventGroup = group;
    m_defaultEventType = type;
    return 1;
}

CKXCurve::EventGroups CKXCurve::GetDefaultEventGroup() const {
    return m_defaultEventGroup;
}
unsigned CKXCurve::GetDefaultEventType() const {
    return m_defaultEventType;
}

void CKXCurve::EnableAddEvent(EventGroups group, int enable) {
    m_addEnabled[group] = enable != 0;
}
void CKXCurve::EnableAddEvent(int enable) {
    m_addEnabled.fill(enable != 0);
}
int CKXCurve::IsAddEventEnabled(EventGroups group) const {
    return m_addEnabled[group] ? 1 : 0;
}
void CKXCurve::EnableChangeEvent(EventGroups group, int enable) {
    m_changeEnabled[group] = enable != 0;
}
void CKXCurve::EnableChangeEvent(int enable) {
    m_changeEnabled.fill(enable != 0);
}
int CKXCurve::IsChangeEventEnabled(EventGroups group) const {
    return m_changeEnabled[group] ? 1 : 0;
}

CKXCurve* CKXCurve::GetMainBindCurve(EventGroups group) const {
    const Binding* binding = m_bindings[group];
    if (!binding || binding->size() < 2)
        return const_cast<CKXCurve*>(this);
    const unsigned mainId = (*binding)[1];
    if (mainId >= static_cast<unsigned>(CKXContainer::kMaxCurves) || !m_window)
        return nullptr;
    return m_window->GetCurveByID(mainId);
}

int CKXCurve::IsMainBindCurve() const {
    for (const Binding* binding : m_bindings)
        if (binding && binding->size() >= 2 && (*binding)[1] == m_id)
            return 1;
    return 0;
}

CKXEvent* CKXCurve::IsPointInEvent(QPoint p, int all) {
    const int t = HAxisPointToValue(p.x());
    CKXEvent* best = nullptr;
    for (int g = 0; g < kEventGroupCount; ++g) {
        if (!all && !m_changeEnabled[g])
            continue;
        CKXCurve* main = GetMainBindCurve(static_cast<EventGroups>(g));
        if (!main)
            continue;
        auto& list = main->m_events[g];
        for (auto it = CEventList::FirstInView(list, m_hAxisMin);
             it != list.end() && it->GetStart() < m_hAxisMax; ++it) {
            if (it->GetStart() < t && t < it->GetEnd()) {
                if (!best || it->GetSpan() < best->GetSpan())
                    best = &*it;
                break;
            }
        }
    }
    return best;
}

CKXEvent* CKXCurve::IsPointOnEventEdge(QPoint p, int& edge, int all) {
    CKXEvent* best = nullptr;
    int bestEdge = 0;
    edge = 0;
    for (int g = 0; g < kEventGroupCount; ++g) {
        if (!all && !m_changeEnabled[g])
            continue;
        CKXCurve* main = GetMainBindCurve(static_cast<EventGroups>(g));
        if (!main)
            continue;
        auto& list = main->m_events[g];
        CKXEvent* hit = nullptr;
        int hitEdge = 0;
        for (auto it = CEventList::FirstInView(list, m_hAxisMin);
             it != list.end() && it->GetStart() < m_hAxisMax; ++it) {
            if (std::abs(HAxisValueToPoint(it->GetEnd()) - p.x()) <= 3) {
                auto next = std::next(it);
                if (next != list.end() && std::abs(HAxisValueToPoint(next->GetStart()) - p.x()) <= 3 &&
                    (next->IsSelected() || next->GetSpan() < it->GetSpan())) {
                    hit = &*next;
                    hitEdge = 1;
                } else {
                    hit = &*it;
                    hitEdge = 2;
                }
                break;
            }
            if (std::abs(HAxisValueToPoint(it->GetStart()) - p.x()) <= 3) {
                hit = &*it;
                hitEdge = 1;
                break;
            }
        }
        if (!hit)
            continue;
        if (hit->IsSelected()) {
            edge = hitEdge;
            return hit;
        }
        if (!best || hit->GetSpan() < best->GetSpan()) {
            best = hit;
            bestEdge = hitEdge;
        }
    }
    edge = best ? bestEdge : 0;
    return best;
}

void CKXCurve::GetEventRect(const CKXEvent* event, CKXRect* rect) const {
    if (!event || !rect)
        return;
    *rect = CKXRect(HAxisValueToPoint(event->GetStart()), m_titleRect.top, HAxisValueToPoint(event->GetEnd()),
                    m_titleRect.bottom);
    if (event->IsSelected())
        rect->Inflate(4);
}

void CKXCurve::GetEventExtreme(const CKXEvent* event, int& low, int& high) const {
    low = INT_MIN;
    high = INT_MAX;
    if (!event)
        return;
    CEventList::Extreme(m_events[event->GetGroup() % kEventGroupCount], event, low, high);
}

void CKXCurve::GetEventExtreme(EventGroups group, int time, int& low, int& high) const {
    CEventList::Extreme(m_events[group], time, low, high);
}

// ---- drawing -------------------------------------------------------------------------

void CKXCurve::Draw(QPainter* dc) {
    if (m_drawBackground)
        DrawBackground(dc);
    DrawCurve(dc);
    if (m_drawMode == History)
        DrawEvent(dc);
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

namespace {
struct PointSpan {
    int first = 0;
    int last = -1;
};

// The points that draw the range [from, to]: the segment entering the range
// and a joined point beyond its end are included.
PointSpan ChoosePoints(const std::vector<CKXPoint>& points, int from, int to) {
    PointSpan span;
    auto firstIt = FirstAfter(points, points.begin(), from);
    if (firstIt == points.end())
        return span;
    if (firstIt != points.begin() && (firstIt->IsJoined() || std::prev(firstIt)->GetHAxisValue() == from))
        --firstIt;
    auto lastIt = FirstAfter(points, firstIt + 1, to);
    if (lastIt == points.end() ||
        (lastIt != points.begin() && (std::prev(lastIt)->GetHAxisValue() == to || !lastIt->IsJoined())))
        --lastIt;
    span.first = static_cast<int>(firstIt - points.begin());
    span.last = static_cast<int>(lastIt - points.begin());
    return span;
}
} // namespace

void CKXCurve::DrawCurve(QPainter* dc, std::vector<CKXPoint>& points, int from, int to) {
    if (points.empty() || GetTitleHeight() <= 0 || from >= to)
        return;
    const PointSpan span = ChoosePoints(points, from, to);
    if (span.last < span.first)
        return;
    const int xFrom = HAxisValueToPoint(from);
    const int xTo = HAxisValueToPoint(to);
    bool smooth = m_smoothingMode == 1;
    if (m_smoothingMode == 2)
        smooth = !(xFrom >= xTo ||
                   static_cast<double>(span.last - span.first) / (xTo - xFrom) > m_smoothingCoefficient);
    if (smooth)
        DrawSmoothCurveLine(dc, points, span.first, span.last, xFrom, xTo, 1);
    else
        DrawCurveLine(dc, points, span.first, span.last, xFrom, xTo, 1);
}

void CKXCurve::DrawCurve(QPainter* dc, std::vector<CKXPoint>& points) {
    if (points.empty() || GetTitleHeight() <= 0)
        return;
    auto drawRange = [&](int from, int to, int xFrom, int xTo, int mapping) {
        if (from >= to)
            return;
        const PointSpan span = ChoosePoints(points, from, to);
        if (span.last < span.first)
            return;
        bool smooth = m_smoothingMode == 1;
        if (m_smoothingMode == 2)
            smooth = !(xFrom >= xTo ||
                       static_cast<double>(span.last - span.first) / (xTo - xFrom) > m_smoothingCoefficient);
        if (smooth)
            DrawSmoothCurveLine(dc, points, span.first, span.last, xFrom, xTo, mapping);
        else
            DrawCurveLine(dc, points, span.first, span.last, xFrom, xTo, mapping);
    };
    const int plotLeft = m_drawRect.left + m_titleWidth;
    if (m_drawMode == History) {
        if (m_hAxisMin >= m_hAxisMax)
            return;
        drawRange(m_hAxisMin, m_hAxisMax, plotLeft, m_drawRect.right, 1);
        return;
    }
    const int r = m_refreshLine;
    const int xr = HAxisValueToPoint(r);
    const int d = GetDeviation();
    const int s = GetHAxisSpan();
    drawRange(r - d - s, m_hAxisMin - d, xr, m_drawRect.right, 0);
    drawRange(m_hAxisMin, r, plotLeft, xr, 1);
}

void CKXCurve::DrawCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last, int xFrom,
                             int xTo, int mapping) {
    StrokeStraight(dc, points, first, last, xFrom, xTo, mapping);
}

void CKXCurve::DrawSmoothCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last,
                                   int xFrom, int xTo, int mapping) {
    StrokeSmooth(dc, points, first, last, xFrom, xTo, mapping);
}

void CKXCurve::StrokeStraight(QPainter* dc, const std::vector<CKXPoint>& points, int first, int last,
                              int xFrom, int xTo, int mapping) {
    if (first < 0 || last >= static_cast<int>(points.size()) || last < first)
        return;
    CCurveStroker pen(dc, m_curveColor, m_curveWidth);
    const std::int64_t span = static_cast<std::int64_t>(m_hAxisMax) - m_hAxisMin;
    const std::int64_t vRange = static_cast<std::int64_t>(m_vAxisMax) - m_vAxisMin;
    if (mapping && HasLinearVAxis() && span != 0 && vRange != 0) {
        // The common case without virtual calls per point: the same integer
        // mappings as HAxisValueToPoint and VAxisValueToPoint.
        const std::int64_t width = static_cast<std::int64_t>(m_drawRect.right) - m_titleWidth;
        const std::int64_t height = m_titleRect.Height();
        const std::int64_t hMin = m_hAxisMin;
        const std::int64_t titleWidth = m_titleWidth;
        const std::int64_t top = m_titleRect.top;
        const std::int64_t vMin = m_vAxisMin;
        const std::int64_t vMax = m_vAxisMax;
        const bool reverse = m_vAxisReverse != 0;
        // A dense page maps thousands of points onto a few hundred columns
        // and rows: rows of in-range values come from a table, and a column
        // is kept until a time passes its right edge, so most points cost no
        // division. Both give exactly what the divisions give.
        thread_local std::vector<int> rows;
        rows.clear();
        if (vRange > 0 && vRange <= kMaxRowTable) {
            rows.resize(static_cast<std::size_t>(vRange) + 1);
            for (std::int64_t v = 0; v <= vRange; ++v)
                rows[static_cast<std::size_t>(v)] =
                    static_cast<int>(top + RoundDiv((reverse ? v : vRange - v) * height, vRange));
        }
        const bool columnsCacheable = span > 0 && width > 0;
        std::int64_t columnFrom = 1;
        std::int64_t columnTo = 0; // times [columnFrom, columnTo) share column
        int column = 0;
        StrokeStraightImpl(pen, points, first, last, xFrom, xTo, [&](const CKXPoint& p) {
            const std::int64_t t = p.GetHAxisValue();
            if (t < columnFrom || t >= columnTo) {
                const std::int64_t k = RoundDiv((t - hMin) * width, span);
                column = static_cast<int>(titleWidth + k);
                if (columnsCacheable && t >= hMin) {
                    // The first time of the next column: (t - hMin) * width + span / 2 >= (k + 1) * span.
                    const std::int64_t need = (k + 1) * span - (span >> 1);
                    columnFrom = t;
                    columnTo = hMin + (need + width - 1) / width;
                } else {
                    columnFrom = 1;
                    columnTo = 0;
                }
            }
            const std::int64_t v = static_cast<std::int64_t>(p.GetVAxisValue()) - vMin;
            if (v >= 0 && static_cast<std::size_t>(v) < rows.size())
                return QPoint(column, rows[static_cast<std::size_t>(v)]);
            const std::int64_t offset = reverse ? p.GetVAxisValue() - vMin : vMax - p.GetVAxisValue();
            return QPoint(column, static_cast<int>(top + RoundDiv(offset * height, vRange)));
        });
        return;
    }
    StrokeStraightImpl(pen, points, first, last, xFrom, xTo,
                       [this, mapping](const CKXPoint& p) { return MapPoint(p, mapping); });
}

void CKXCurve::StrokeSmooth(QPainter* dc, const std::vector<CKXPoint>& points, int first, int last, int xFrom,
                            int xTo, int mapping) {
    if (first < 0 || last >= static_cast<int>(points.size()) || last < first)
        return;
    CCurveStroker pen(dc, m_curveColor, 1);
    const auto joined = [&points](int i) { return points[static_cast<std::size_t>(i)].IsJoined(); };
    const auto map = [&](int i) { return MapPoint(points[static_cast<std::size_t>(i)], mapping); };
    const QPoint p0 = map(first);
    if (first == last) {
        pen.SetPixel(p0);
        return;
    }
    std::vector<QPoint> run;
    int i = first + 1;
    if (p0.x() < xFrom) {
        const QPoint p1 = map(first + 1);
        run.emplace_back(xFrom, Interpolate(p0.y(), p1.y(), p0.x(), p1.x(), xFrom));
        if (p1.x() > xTo) {
            run.emplace_back(xTo, Interpolate(p0.y(), p1.y(), p0.x(), p1.x(), xTo));
            pen.SmoothRun(run);
            return;
        }
        run.push_back(p1);
        i = first + 2;
    } else {
        run.push_back(p0);
    }
    for (; i <= last - 1; ++i) {
        const QPoint cur = map(i);
        if (!joined(i)) {
            pen.SmoothRun(run);
            run.clear();
        }
        run.push_back(cur);
    }
    if (i == last) {
        const QPoint end = map(last);
        if (end.x() > xTo && !run.empty()) {
            run.emplace_back(xTo, Interpolate(run.back().y(), end.y(), run.back().x(), end.x(), xTo));
        } else if (!joined(last)) {
            pen.SmoothRun(run);
            run.assign(1, end);
        } else {
            run.push_back(end);
        }
    }
    pen.SmoothRun(run);
}

void CKXCurve::DrawCurveText(QPainter* dc, int mapping) {
    DrawCurveText(dc, m_points, mapping);
}

void CKXCurve::DrawCurveText(QPainter* dc, std::vector<CKXPoint>& points, int mapping) {
    if (m_curveTextPrecision < 0 || points.empty())
        return;
    const int span = GetHAxisSpan();
    const std::int64_t rangeStart =
        mapping ? m_hAxisMin : static_cast<std::int64_t>(m_hAxisMin) - GetDeviation() - span;
    const std::int64_t rangeEnd =
        mapping ? m_hAxisMax : static_cast<std::int64_t>(m_hAxisMin) - GetDeviation();
    auto firstIt =
        FirstNotBefore(points, static_cast<int>(std::clamp<std::int64_t>(rangeStart, INT_MIN, INT_MAX)));
    auto lastIt = FirstAfter(points, points.begin(),
                             static_cast<int>(std::clamp<std::int64_t>(rangeEnd, INT_MIN, INT_MAX)));
    if (firstIt == points.end() || lastIt == points.begin())
        return;
    --lastIt;
    const int plotWidth = m_drawRect.right - m_drawRect.left;
    if (lastIt < firstIt || m_titleWidth >= plotWidth)
        return;

    dc->save();
    dc->setFont(m_curveTextFont);
    const QFontMetrics metrics(m_curveTextFont);
    const int w = metrics.horizontalAdvance(QStringLiteral("1000.00"));
    const int th = metrics.height();
    const std::int64_t plot = static_cast<std::int64_t>(plotWidth) - m_titleWidth;
    const std::int64_t near = static_cast<std::int64_t>(span) * 2 * w / plot;
    const std::int64_t far = static_cast<std::int64_t>(span) * 4 * w / plot;
    CKXRect clip(m_drawRect.left + m_titleWidth, m_drawRect.top, m_drawRect.right, m_drawRect.bottom);
    if (m_drawMode == Realtime) {
        if (mapping)
            clip.right = HAxisValueToPoint(m_refreshLine);
        else
            clip.left = HAxisValueToPoint(m_refreshLine);
    }
    const QColor colour = CKXColor::ToQColor(m_curveColor);
    dc->setPen(QPen(colour, std::max(m_curveWidth, 1)));
    dc->setBrush(Qt::NoBrush);
    const int precision = std::min(m_curveTextPrecision, 9);
    std::int64_t lastTime = firstIt->GetHAxisValue();
    int lastValue = firstIt->GetVAxisValue();
    for (auto it = firstIt + 1; it <= lastIt; ++it) {
        const std::int64_t dt = static_cast<std::int64_t>(it->GetHAxisValue()) - lastTime;
        if (!(dt >= far || (dt >= near && it->GetVAxisValue() != lastValue)))
            continue;
        lastTime = it->GetHAxisValue();
        lastValue = it->GetVAxisValue();
        const QPoint p = MapPoint(*it, mapping);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", precision, it->GetVAxisValue() * m_valueRatio);
        const QString text = QString::fromLatin1(buffer);
        const int cx = metrics.horizontalAdvance(text);
        const int cy = metrics.height();
        if (p.x() + cx > m_drawRect.right)
            continue;
        const CKXRect box = CKXRect(p.x(), p.y() + th, p.x() + cx, p.y() + th + cy).Intersected(clip);
        if (box.IsEmpty())
            continue;
        if (clip.left < p.x())
            dc->drawLine(p, QPoint(p.x(), p.y() + th));
        dc->drawRect(box.left, box.top, box.Width() - 1, box.Height() - 1);
        dc->drawText(box.ToQRect(),
                     (mapping ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    dc->restore();
}

void CKXCurve::DrawTitle(QPainter* dc) {
    if (m_titleRect.Width() < 1)
        return;
    dc->save();
    const QRect title = m_titleRect.ToQRect();
    dc->fillRect(title, CKXColor::ToQColor(GetTitleColor()));
    // A raised outer edge: light at the top and left, dark at the bottom and right.
    dc->setPen(QColor(0xE3, 0xE3, 0xE3));
    dc->drawLine(m_titleRect.left, m_titleRect.top, m_titleRect.right - 1, m_titleRect.top);
    dc->drawLine(m_titleRect.left, m_titleRect.top, m_titleRect.left, m_titleRect.bottom - 1);
    dc->setPen(QColor(0x69, 0x69, 0x69));
    dc->drawLine(m_titleRect.left, m_titleRect.bottom - 1, m_titleRect.right - 1, m_titleRect.bottom - 1);
    dc->drawLine(m_titleRect.right - 1, m_titleRect.top, m_titleRect.right - 1, m_titleRect.bottom - 1);

    const QString main = Q(m_mainTitle);
    const QString sub = Q(m_subTitle);
    const QFontMetrics mainMetrics(m_mainTitleFont);
    const QFontMetrics subMetrics(m_subTitleFont);
    const int mainW = mainMetrics.horizontalAdvance(main);
    const int mainH = mainMetrics.height();
    const int subW = sub.isEmpty() ? 0 : subMetrics.horizontalAdvance(sub);
    const int subH = subMetrics.height();
    const int gap = subH / 2;
    const int height = m_titleRect.Height();
    const int width = m_titleRect.Width();
    dc->setClipRect(title);
    auto drawText = [&](const QFont& font, COLORREF colour, const QString& text, int x, int y, int w, int h) {
        x = std::max(x, m_titleRect.left);
        y = std::max(y, m_titleRect.top);
        dc->setFont(font);
        dc->setPen(CKXColor::ToQColor(colour));
        dc->drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    const int centreX = (m_titleRect.left + m_titleRect.right) / 2;
    if (mainH + subH + gap < height) {
        const int g = (height - mainH - subH - gap) / 2;
        drawText(m_mainTitleFont, m_mainTitleColor, main, centreX - mainW / 2, m_titleRect.top + g, mainW,
                 mainH);
        drawText(m_subTitleFont, m_subTitleColor, sub, centreX - subW / 2, m_titleRect.bottom - subH - g,
                 subW, subH);
    } else if (subW + mainW + subH >= width) {
        const int centreY = (m_titleRect.top + m_titleRect.bottom) / 2;
        drawText(m_mainTitleFont, m_mainTitleColor, main, centreX - mainW / 2, centreY - mainH / 2, mainW,
                 mainH);
    } else {
        const int g = (width - subW - mainW - subH) / 2;
        const int centreY = (m_titleRect.top + m_titleRect.bottom) / 2;
        drawText(m_mainTitleFont, m_mainTitleColor, main, m_titleRect.left + g, centreY - mainH / 2, mainW,
                 mainH);
        drawText(m_subTitleFont, m_subTitleColor, sub, m_titleRect.right - g - subW, centreY - subH / 2, subW,
                 subH);
    }
    dc->restore();
}

void CKXCurve::DrawScale(QPainter* dc) {
    if (m_titleRect.Width() < 1 || m_titlePrecision < 0)
        return;
    const QFontMetrics metrics(m_scaleFont);
    const int textH = metrics.height();
    if (2 * textH + 8 >= m_titleRect.Height())
        return;
    dc->save();
    dc->setFont(m_scaleFont);
    dc->setPen(Qt::black);
    const QString maxText = Q(GetScaleText(m_vAxisMax));
    const QString minText = Q(GetScaleText(m_vAxisMin));
    const int right = m_titleRect.right - 5;
    dc->drawText(QRect(right - metrics.horizontalAdvance(maxText), m_titleRect.top + 5,
                       metrics.horizontalAdvance(maxText), textH),
                 Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, maxText);
    dc->drawText(QRect(right - metrics.horizontalAdvance(minText), m_titleRect.bottom - textH - 5,
                       metrics.horizontalAdvance(minText), textH),
                 Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, minText);
    dc->restore();
}

void CKXCurve::DrawState(QPainter* dc) {
    if (!m_selected)
        return;
    dc->save();
    dc->setPen(QPen(Qt::black, 1, Qt::DotLine));
    dc->setBrush(Qt::NoBrush);
    dc->drawRect(m_titleRect.left, m_titleRect.top, m_titleRect.Width() - 2, m_titleRect.Height() - 2);
    dc->restore();
}

void CKXCurve::DrawTime(QPainter* dc) {
    const int plot = m_drawRect.right - m_drawRect.left - m_titleWidth;
    if (plot <= 0 || m_hAxisMax <= m_hAxisMin)
        return;
    const CTimeAxisTicks axis(GetHAxisSpan(), plot);
    const std::int64_t baseClock = CTimeAxisTicks::OleDateToClockMs(m_hAxisBase);
    dc->save();
    const QFontMetrics metrics(dc->font());
    for (const auto& tick : axis.Ticks(GetDateTime(m_hAxisMin), GetDateTime(m_hAxisMax))) {
        const std::int64_t ms = tick.clockMs - baseClock;
        if (ms < INT_MIN || ms > INT_MAX)
            continue;
        const int x = HAxisValueToPoint(static_cast<int>(ms));
        if (tick.major) {
            dc->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
            dc->drawLine(x, m_titleRect.top, x, m_titleRect.top + 7);
            if (x - 20 >= m_titleWidth + m_drawRect.left) {
                int hour = 0;
                int minute = 0;
                CTimeAxisTicks::HourMinute(tick.clockMs, hour, minute);
                char text[16];
                std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
                const QString label = QString::fromLatin1(text);
                const int w = metrics.horizontalAdvance(label);
                dc->drawText(QRect(x - w / 2, m_titleRect.top + 7, w, metrics.height()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
            }
        } else {
            dc->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
            dc->drawLine(x, m_titleRect.top, x, m_titleRect.top + 5);
        }
    }
    dc->restore();
}

void CKXCurve::DrawEvent(QPainter* dc) {
    for (int g = 0; g < kEventGroupCount; ++g) {
        CKXCurve* main = GetMainBindCurve(static_cast<EventGroups>(g));
        if (main)
            DrawEvent(dc, main->m_events[g]);
    }
}

void CKXCurve::DrawEvent(QPainter* dc, EventList& events) {
    for (auto it = CEventList::FirstInView(events, m_hAxisMin);
         it != events.end() && it->GetStart() < m_hAxisMax; ++it)
        if (it->IsVisible())
            DrawEvent(dc, &*it);
}

void CKXCurve::DrawEvent(QPainter* dc, CKXEvent* event, int onBoundCurves) {
    if (!event)
        return;
    const Binding* binding = m_bindings[event->GetGroup() % kEventGroupCount];
    if (onBoundCurves && binding && m_window) {
        for (std::size_t k = 1; k < binding->size(); ++k) {
            CKXCurve* curve = m_window->GetCurveByID((*binding)[k]);
            if (curve && curve->IsVisible())
                curve->DrawEvent(dc, event);
        }
        return;
    }
    DrawEvent(dc, event);
}

void CKXCurve::DrawEvent(QPainter* dc, CKXEvent* event) {
    DrawEventBox(dc, event);
}

void CKXCurve::DrawEventBox(QPainter* dc, CKXEvent* event) {
    if (!event)
        return;
    static const Element::CKXElementAttrs kNoAttrs;
    const auto& attr = m_window ? m_window->GetElementAttr(event->GetType()) : kNoAttrs.Get(event->GetType());
    CKXRect rect(HAxisValueToPoint(event->GetStart()), m_titleRect.top, HAxisValueToPoint(event->GetEnd()),
                 m_titleRect.bottom);
    dc->save();
    if (event->IsSelected()) {
        for (int n = 1; n <= 8; ++n) {
            const QPoint h = GetHandle(&rect, n);
            dc->fillRect(QRect(h.x() - 3, h.y() - 3, 7, 7), Qt::black);
        }
    }
    if (event->GetGroup() == EventGroup1) {
        DiagonalRect(dc, &rect, attr.color, 5);
        dc->restore();
        return;
    }
    SemiTransparentRoundRect(dc, &rect, attr.color, 127);
    CKXRect inner = rect;
    inner.Inflate(-5);
    if (inner.right > inner.left && inner.bottom > inner.top) {
        dc->setFont(m_eventFont);
        dc->setPen(Qt::black);
        const QFontMetrics metrics(m_eventFont);
        dc->setClipRect(inner.ToQRect());
        dc->drawText(inner.ToQRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Q(attr.name));
        const QString text = Q(GetDurationText(event->GetSpan()));
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        const int x = w <= inner.Width() ? inner.right - w : inner.left;
        const int y = std::max(inner.bottom - h, inner.top);
        dc->drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    dc->restore();
}

std::string CKXCurve::GetDurationText(int spanMs) {
    // Built from numbers of any length: no fixed buffer to overflow.
    return std::to_string(spanMs / 1000) + "." + std::to_string(spanMs / 100 - (spanMs / 1000) * 10) + "s";
}

// ---- pictures -------------------------------------------------------------------------

int CKXCurve::SaveImage(const std::filesystem::path& path) {
    return SaveImage(path, m_drawRect.Width(), m_titleRect.Height());
}

int CKXCurve::SaveImage(const std::filesystem::path& path, int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(CKXColor::ToQColor(m_window ? m_window->GetBackgroundColor() : 0x00FFFFFF));
    Mark();
    const int oldDrawHeight = m_drawRect.Height();
    m_drawRect = CKXRect(0, 0, width, oldDrawHeight);
    m_titleRect = CKXRect(0, 0, m_titleWidth, height);
    {
        QPainter painter(&image);
        Draw(&painter);
    }
    Reset();
    return BitMapToFile(image, path);
}

} // namespace QEL::VY7::Curve
