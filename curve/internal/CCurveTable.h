#pragma once
// Internal: the curves of a curve window: owned by id (0-63), listed in
// display order (top to bottom, hidden ones included), and the questions
// asked of all of them at once (free ids, data range, the curve at a point).

#include "curve/CKXCurve.h"
#include "curve/curve_export.h"

#include <QPoint>

#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CCurveTable {
public:
    static constexpr int kMaxCurves = 64;

    CCurveTable();
    ~CCurveTable();
    CCurveTable(const CCurveTable&) = delete;
    CCurveTable& operator=(const CCurveTable&) = delete;

    const std::vector<CKXCurve*>& Order() const { return m_order; }
    CKXCurve* Get(unsigned id) const;
    // Lowest free id, -1 when all 64 are used.
    int IdleID() const;
    // Files the curve last in display order; it must have a free id.
    CKXCurve* Append(std::unique_ptr<CKXCurve> curve);
    // Takes the curve out of the order and the table and hands it back.
    std::unique_ptr<CKXCurve> Take(unsigned id);
    // Display index of the id, -1 when none.
    int IndexOf(unsigned id) const;
    // Puts `id` directly below `targetId`; false when either is missing.
    bool MoveBelow(unsigned id, unsigned targetId);
    int VisibleCount() const;
    CKXCurve* FirstVisible() const;
    // The first visible curve whose row holds the point.
    CKXCurve* At(QPoint point) const;
    // Among visible waveform, discrete and heart curves the nearest to the
    // point (the first on ties); else the curve at the point.
    CKXCurve* Nearest(QPoint point) const;

    // Over the curves that hold points: the least or greatest first or last time.
    enum class End { First, Last };
    enum class Pick { Least, Greatest };
    int DataTime(End end, Pick pick) const;

    // Detaches every curve from the window and destroys them.
    void Release();

private:
    std::vector<CKXCurve*> m_order;
    std::array<std::unique_ptr<CKXCurve>, kMaxCurves> m_curves;
};

} // namespace QEL::VY7::Curve
