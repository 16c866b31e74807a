#pragma once
// The hypnogram: a discrete curve whose levels are sleep stages. The window
// draws it (CKXContainer::DrawStageCurve); its events mark periods and the
// review page.

#include "curve/CKXCurveDiscrete.h"
#include "curve/curve_export.h"

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXCurveStage : public CKXCurveDiscrete {
public:
    CKXCurveStage(unsigned id, CKXContainer* window);

    using CKXCurve::DrawCurve;

    CurveTypes GetType() const override;
    // The stage code from which the stage bars rise.
    void SetBaseLine(int value);
    int GetBaseLine() const { return m_baseLine; }

    void DrawCurve(QPainter* dc) override;
    // Type 1: a translucent period in the colour given as the event's id;
    // any other type: the review page marker.
    void DrawEventBox(QPainter* dc, CKXEvent* event) override;
    CKXCurve* Clone(unsigned flags, CKXCurve* target) override;

protected:
    int m_baseLine = 0;
};

} // namespace QEL::VY7::Curve
