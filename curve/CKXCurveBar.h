#pragma once
// A curve drawn as one vertical bar per point, from the value down to the
// bottom of the row.

#include "curve/CKXCurve.h"
#include "curve/curve_export.h"

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXCurveBar : public CKXCurve {
public:
    CKXCurveBar(unsigned id, CKXContainer* window);

    CurveTypes GetType() const override;
    void SetBarColorAndWidth(COLORREF colour, int width);
    COLORREF GetBarColor() const { return m_barColor; }
    int GetBarWidth() const { return m_barWidth; }

    void DrawCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last, int xFrom, int xTo,
                       int mapping) override;
    void DrawSmoothCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last, int xFrom,
                             int xTo, int mapping) override;
    int GetUniqueVAxisValue(int x, CKXPoint& out) const override;
    CKXCurve* Clone(unsigned flags, CKXCurve* target) override;

protected:
    int m_barWidth = -1;
    COLORREF m_barColor = 0;
};

} // namespace QEL::VY7::Curve
