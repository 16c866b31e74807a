#pragma once
// Internal: draws what a curve row shows besides its line: the title column
// (titles, scale texts), the value labels on the line, the time axis band and
// one event box. Works on the curve's own settings.

#include "curve/CKXCurve.h"
#include "curve/curve_export.h"
#include "curve/internal/CTimeAxisBand.h"

#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace QEL::VY7::Curve {

class CURVE_EXPORT CCurveRowPainter {
public:
    // Where the time axis goes: its band (plot part), ticks, labels and the page's date.
    struct TimeAxisLayout {
        struct Tick {
            int x;
            bool major;
        };
        QRect band;
        std::vector<Tick> ticks;
        std::vector<CTimeAxisBand::Label> labels;
        QString date;
        QRect dateBox;
    };

    explicit CCurveRowPainter(CKXCurve& curve) : m_curve(curve) {}

    // mapping 1: the current page; 0: the previous sweep page.
    void CurveText(QPainter* dc, const std::vector<Element::CKXPoint>& points, int mapping);
    void Title(QPainter* dc);
    void Scale(QPainter* dc);
    // The ticks and labels of the time axis, in their band above the row.
    void TimeAxis(QPainter* dc);
    TimeAxisLayout LayOutTimeAxis() const;
    void EventBox(QPainter* dc, const Element::CKXEvent* event);

private:
    CKXCurve& m_curve;
};

} // namespace QEL::VY7::Curve
