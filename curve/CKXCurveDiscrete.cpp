/*
 * Shows values as named levels instead of on a linear axis. The scale list is the shared state:
 * GetLevelPositions spreads its entries over the row, and the labels, guide lines and both value
 * mappings use those positions. AddPoint stores joined points as a staircase, with a corner before
 * each change of level, and the column lookup and ShrinkPoints build on that shape.
 */
#include "curve/CKXCurveDiscrete.h"

#include "curve/internal/CPointSearch.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace QEL::VY7::Curve {

CKXCurveDiscrete::CKXCurveDiscrete(unsigned id, CKXContainer* window) : CKXCurve(id, window) {
    m_zoomEnabled = 0;
    m_scaleFont = MakeFont(10);
}

CKXCurve::CurveTypes CKXCurveDiscrete::GetType() const {
    return TypeDiscrete;
}

// The value is the key, so there is one entry per value. An update keeps the entry's place; a new
// entry goes farthest from the base edge and shifts the others, since the row is divided again.
void CKXCurveDiscrete::AddOrUpdateScale(int value, const std::string& text, COLORREF colour) {
    for (auto& entry : m_scales) {
        if (entry.value == value) {
            entry.text = text;
            entry.colour = colour;
            Touch();
            return;
        }
    }
    m_scales.push_back({value, text, colour});
    Touch();
}

void CKXCurveDiscrete::RemoveScale(int value) {
    auto it = std::find_if(m_scales.begin(), m_scales.end(),
                           [value](const ScaleEntry& e) { return e.value == value; });
    if (it == m_scales.end())
        return;
    m_scales.erase(it);
    Touch();
}

// Levels follow the order in which they were added, not their values, starting from the bottom, or
// from the top when the axis is reversed.
std::vector<int> CKXCurveDiscrete::GetLevelPositions() const {
    std::vector<int> positions;
    positions.reserve(m_scales.size());
    const int direction = m_vAxisReverse ? 1 : -1;
    int position = m_vAxisReverse ? m_titleRect.top : m_titleRect.bottom;
    int remaining = m_titleRect.Height();
    int parts = static_cast<int>(m_scales.size()) + 1;
    for (std::size_t i = 0; i < m_scales.size(); ++i, --parts) {
        // This is remaining / parts rounded to nearest, so rounding errors do not add up. A height
        // of 50 with three levels gives steps of 13, 12 and 13 and leaves 12 beyond the last
        // level.
        const int step = (parts + 2 * remaining) / (2 * parts);
        position += direction * step;
        remaining -= step;
        positions.push_back(position);
    }
    return positions;
}

int CKXCurveDiscrete::VAxisValueToPoint(int value) const {
    const auto positions = GetLevelPositions();
    for (std::size_t i = 0; i < m_scales.size(); ++i)
        if (m_scales[i].value == value)
            return positions[i];
    // A value without a scale entry is drawn on the base edge.
    return m_vAxisReverse ? m_titleRect.top : m_titleRect.bottom;
}

// Walks away from the base edge to the first level that y does not pass, then takes the nearer of
// it and the one before; a tie goes to the farther level. With levels at 75, 50 and 25, y = 65
// gives the first and y = 60 the second.
int CKXCurveDiscrete::VAxisPointToValue(int y) const {
    if (m_scales.empty())
        return 0;
    const auto positions = GetLevelPositions();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const bool beyond = m_vAxisReverse ? y > positions[i] : y < positions[i];
        if (beyond)
            continue;
        if (i > 0 && std::abs(y - positions[i - 1]) < std::abs(y - positions[i]))
            return m_scales[i - 1].value;
        return m_scales[i].value;
    }
    return m_scales.back().value;
}

void CKXCurveDiscrete::DrawScale(QPainter* dc) {
    if (m_scales.empty())
        return;
    const auto positions = GetLevelPositions();
    const QFontMetrics metrics(m_scaleFont);
    dc->save();
    dc->setFont(m_scaleFont);
    for (std::size_t i = 0; i < m_scales.size(); ++i) {
        const int y = positions[i];
        dc->setPen(QPen(Qt::black, 1));
        dc->drawLine(m_titleRect.right - 6, y, m_titleRect.right, y);
        const QString text = QString::fromStdString(m_scales[i].text);
        const int w = metrics.horizontalAdvance(text);
        dc->setPen(CKXColor::ToQColor(m_scales[i].colour));
        // The label ends where the 6 px tick begins and is centred on the level.
        dc->drawText(QRect(m_titleRect.right - 6 - w, y - metrics.height() / 2, w, metrics.height()),
                     Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    dc->restore();
}

void CKXCurveDiscrete::DrawBackground(QPainter* dc) {
    if (!m_drawBackground)
        return;
    dc->save();
    dc->setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    for (int y : GetLevelPositions())
        dc->drawLine(m_titleRect.right, y, m_drawRect.right, y);
    dc->restore();
}

// A point with flag 0 is stored as it is. Otherwise a level that holds keeps just its two end
// points: with (0,1) and a joined (10,1), adding (20,1) moves the second to 20. A change at 30 to
// level 2 then adds the corner (30,1) and the point (30,2), so the line rises vertically.
void CKXCurveDiscrete::AddPoint(int h, int value, int flag) {
    if (m_removalCount > 0)
        CheckPoints();
    Touch(1);
    if (flag == 0 || m_points.empty()) {
        m_points.emplace_back(h, value, flag);
        return;
    }
    const CKXPoint last = m_points.back();
    const int lv = last.GetVAxisValue();
    // Compare as stored: only the low 24 bits of a value are kept.
    if (CKXPoint(0, value, 0).GetVAxisValue() == lv) {
        if (m_points.size() >= 2 && m_points[m_points.size() - 2].GetVAxisValue() == lv && last.IsJoined())
            m_points.back().SetHAxisValue(h);
        else
            m_points.emplace_back(h, value, flag);
        return;
    }
    if (last.GetHAxisValue() != h)
        m_points.emplace_back(h, lv, flag);
    m_points.emplace_back(h, value, flag);
}

// The points must be in time order. With points at 0, 20 and 30, a cut at 25 moves the one at 20
// to 25 and drops the one at 0. When no point lies before h, nothing is moved.
void CKXCurveDiscrete::ShrinkPoints(int h, int capacity) {
    auto keep =
        std::lower_bound(m_points.begin(), m_points.end(), CKXPoint(h, 0, 0), CKXPoint::CompareByHAxisValue);
    // The level in force at h stays: the point before the cut moves to h.
    if (keep != m_points.begin()) {
        --keep;
        keep->SetHAxisValue(h);
    }
    CPointSearch::DropBefore(m_points, static_cast<std::size_t>(keep - m_points.begin()), capacity);
    Touch(1);
}

int CKXCurveDiscrete::GetUniqueVAxisValue(int x, CKXPoint& out) const {
    // Right of the refresh line the column shows the previous sweep, so x moves back by the width
    // of one sweep.
    if (m_drawMode == Realtime && x > HAxisValueToPoint(m_refreshLine))
        x -= HAxisValueToPoint(m_hAxisMax) - HAxisValueToPoint(m_hAxisMin - GetDeviation());
    const int t = HAxisPointToValue(x);
    auto it =
        std::lower_bound(m_points.begin(), m_points.end(), CKXPoint(t, 0, 0), CKXPoint::CompareByHAxisValue);
    if (it == m_points.end())
        return 0;
    // Reports the column's own time with the level of the next point; for joined points the corner
    // before a change still carries the old level. Past the last point there is no value.
    out.SetHAxisValue(t);
    out.SetVAxisValue(it->GetVAxisValue());
    return 1;
}

// Smoothing would round the corners and show values between the levels, so the straight line is
// used.
void CKXCurveDiscrete::DrawSmoothCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last,
                                           int xFrom, int xTo, int mapping) {
    DrawCurveLine(dc, points, first, last, xFrom, xTo, mapping);
}

CKXCurve* CKXCurveDiscrete::Clone(unsigned flags, CKXCurve* target) {
    if (!target)
        target = std::make_unique<CKXCurveDiscrete>(m_id, m_window).release();
    CKXCurve::Clone(flags, target);
    // A target of another class receives only what the base Clone copies.
    if (auto* discrete = dynamic_cast<CKXCurveDiscrete*>(target))
        discrete->m_scales = m_scales;
    return target;
}

} // namespace QEL::VY7::Curve
