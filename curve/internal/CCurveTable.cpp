/*
 * Holds the curves twice: an array indexed by id owns them, and a list of raw pointers gives their
 * display order. Adding and taking a curve must change both together, since lookups by id use the
 * array while hit tests, counts and time ranges walk the list.
 */
#include "curve/internal/CCurveTable.h"

#include <algorithm>

namespace QEL::VY7::Curve {

CCurveTable::CCurveTable() {
    m_order.reserve(kMaxCurves);
}

CCurveTable::~CCurveTable() = default;

CKXCurve* CCurveTable::Get(unsigned id) const {
    return id < static_cast<unsigned>(kMaxCurves) ? m_curves[id].get() : nullptr;
}

int CCurveTable::IdleID() const {
    for (int id = 0; id < kMaxCurves; ++id)
        if (!m_curves[static_cast<std::size_t>(id)])
            return id;
    return -1;
}

// The id must be below kMaxCurves and its slot empty: filling a used slot would destroy the curve
// there while the order still points to it.
CKXCurve* CCurveTable::Append(std::unique_ptr<CKXCurve> curve) {
    CKXCurve* added = curve.get();
    m_order.push_back(added);
    m_curves[added->GetID()] = std::move(curve);
    return added;
}

std::unique_ptr<CKXCurve> CCurveTable::Take(unsigned id) {
    CKXCurve* curve = Get(id);
    if (!curve)
        return nullptr;
    // The pointer leaves the order before ownership is handed out; the moved-from slot is then
    // null, so IdleID can offer the id again.
    m_order.erase(std::find(m_order.begin(), m_order.end(), curve));
    return std::move(m_curves[id]);
}

int CCurveTable::IndexOf(unsigned id) const {
    for (std::size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i]->GetID() == id)
            return static_cast<int>(i);
    return -1;
}

bool CCurveTable::MoveBelow(unsigned id, unsigned targetId) {
    const int from = IndexOf(id);
    if (from < 0 || IndexOf(targetId) < 0)
        return false;
    CKXCurve* curve = m_order[static_cast<std::size_t>(from)];
    m_order.erase(m_order.begin() + from);
    // The target is looked up again because the erase may have shifted it. With order 5, 7, 9,
    // moving 5 below 9 leaves 7, 9; 9 is now at index 1, so 5 goes in at 2.
    m_order.insert(m_order.begin() + IndexOf(targetId) + 1, curve);
    return true;
}

int CCurveTable::VisibleCount() const {
    return static_cast<int>(
        std::count_if(m_order.begin(), m_order.end(), [](CKXCurve* c) { return c->IsVisible(); }));
}

CKXCurve* CCurveTable::FirstVisible() const {
    for (CKXCurve* c : m_order)
        if (c->IsVisible())
            return c;
    return nullptr;
}

CKXCurve* CCurveTable::At(QPoint point) const {
    for (CKXCurve* c : m_order)
        if (c->IsVisible() && c->IsPointInCurve(point))
            return c;
    return nullptr;
}

CKXCurve* CCurveTable::Nearest(QPoint point) const {
    CKXCurve* best = nullptr;
    int bestDistance = INT_MAX;
    for (CKXCurve* c : m_order) {
        if (!c->IsVisible())
            continue;
        const auto type = c->GetType();
        if (type != CKXCurve::TypeWaveform && type != CKXCurve::TypeDiscrete && type != CKXCurve::TypeHeart)
            continue;
        const int d = c->GetMinDistance(point);
        // The strict comparison keeps the upper curve on a tie, and the test for no best yet
        // accepts the first candidate whatever its distance.
        if (!best || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best ? best : At(point);
}

int CCurveTable::DataTime(End end, Pick pick) const {
    // When no curve holds points this start value is returned as it is, INT_MAX for Least and
    // INT_MIN for Greatest, so callers must expect it.
    int result = pick == Pick::Least ? INT_MAX : INT_MIN;
    for (CKXCurve* c : m_order) {
        if (!c->HasPoints())
            continue;
        const int t = end == End::First ? c->GetHAxisDataMin() : c->GetHAxisDataMax();
        result = pick == Pick::Least ? std::min(result, t) : std::max(result, t);
    }
    return result;
}

void CCurveTable::Release() {
    // Detached first: a curve going away must not call back into a window going away.
    for (CKXCurve* c : m_order)
        c->SetContainer(nullptr);
    // The raw pointers go before their owners, so the order never lists a destroyed curve.
    m_order.clear();
    for (auto& curve : m_curves)
        curve.reset();
}

} // namespace QEL::VY7::Curve
