#pragma once
// Internal: draws what belongs to a curve window's whole time axis rather
// than to one curve: the background with its time grid (dotted squares when
// printed) and watermark, the sleep-stage runs behind the curves and as the
// hypnogram of a stage curve, the time labels and the refresh line. Keeps
// the fonts and the stage pen these need.

#include "curve/CKXColor.h"
#include "curve/CKXLabel.h"
#include "curve/CKXRect.h"
#include "curve/curve_export.h"

#include <QFont>

class QPainter;

namespace QEL::VY7::Curve {

class CKXContainer;
class CKXCurveStage;

class CURVE_EXPORT CAxisPainter {
public:
    explicit CAxisPainter(CKXContainer& window);

    // The grid step in seconds of a screen page of `spanMs`; 0 when no grid.
    static int GridStepSeconds(int spanMs);

    void Background(QPainter* dc);
    void Watermark(QPainter* dc);
    void RefreshLine(QPainter* dc);
    // Every visible label in view.
    void Labels(QPainter* dc);
    void Label(QPainter* dc, const Element::CKXLabel& label);
    void Stages(QPainter* dc);
    void Hypnogram(QPainter* dc, CKXCurveStage* stageCurve);
    // The box of a label's text, where it is drawn and where it is hit.
    CKXRect LabelTextRect(const Element::CKXLabel& label) const;
    // Fonts by the draw height.
    void AdjustSize(int drawHeight);
    void CopySettingsTo(CAxisPainter& target) const;

private:
    void ScreenGrid(QPainter* dc);
    void PrintGrid(QPainter* dc);

    CKXContainer& m_window;
    QFont m_watermarkFont;
    QFont m_labelFont;
    QFont m_stageFont;
    COLORREF m_stagePenColor = 0x00A8A8A8;
    int m_stagePenWidth = 2;
};

} // namespace QEL::VY7::Curve
