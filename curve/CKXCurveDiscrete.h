#pragma once
// A curve whose value takes a few named levels (body position, states): the
// levels divide the row evenly, and values are drawn as steps.

#include "curve/CKXCurve.h"
#include "curve/curve_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXCurveDiscrete : public CKXCurve {
public:
    struct ScaleEntry {
        int value = 0;
        std::string text;
        COLORREF colour = 0;
    };

    CKXCurveDiscrete(unsigned id, CKXContainer* window);

    using CKXCurve::DrawCurveLine;
    using CKXCurve::DrawSmoothCurveLine;

    CurveTypes GetType() const override;
    void AddOrUpdateScale(int value, const std::string& text, COLORREF colour);
    void RemoveScale(int value);
    const std::vector<ScaleEntry>& GetScales() const { return m_scales; }
    // Pixel row of every entry, in stored order.
    std::vector<int> GetLevelPositions() const;

    void DrawScale(QPainter* dc) override;
    void DrawBackground(QPainter* dc) override;
    // Keeps the line horizontal up to a change and vertical at it.
    void AddPoint(int h, int value, int flag) override;
    int VAxisValueToPoint(int value) const override;
    int VAxisPointToValue(int y) const override;
    void ShrinkPoints(int h, int capacity) override;
    int GetUniqueVAxisValue(int x, CKXPoint& out) const override;
    void DrawSmoothCurveLine(QPainter* dc, std::vector<CKXPoint>& points, int first, int last, int xFrom,
                             int xTo, int mapping) override;
    CKXCurve* Clone(unsigned flags, CKXCurve* target) override;

protected:
    bool HasLinearVAxis() const override { return false; }

    std::vector<ScaleEntry> m_scales;
};

} // namespace QEL::VY7::Curve
