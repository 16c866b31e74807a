/*
 * Supplies the stage curve's own drawing. The line itself is left to the host, which gets this
 * curve back as an argument, while event boxes are painted here from the event's times and the
 * title rectangle. The base line is stored for whoever draws the bars and is carried along by
 * Clone.
 */
#include "curve/CKXCurveStage.h"

#include "curve/CKXCurveHost.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <memory>

namespace QEL::VY7::Curve {

CKXCurveStage::CKXCurveStage(unsigned id, CKXContainer* window) : CKXCurveDiscrete(id, window) {
    m_drawBackground = 0;
}

CKXCurve::CurveTypes CKXCurveStage::GetType() const {
    return TypeStage;
}

// Draws nothing until a scale has been added and a host is present.
void CKXCurveStage::DrawCurve(QPainter* dc) {
    if (!m_scales.empty() && m_host)
        m_host->DrawHypnogram(dc, this);
}

void CKXCurveStage::SetBaseLine(int value) {
    m_baseLine = value;
    Touch();
}

void CKXCurveStage::DrawEventBox(QPainter* dc, CKXEvent* event) {
    if (!event)
        return;
    const int left = HAxisValueToPoint(event->GetStart());
    // Keeps the box at least one pixel wide, so an event shorter than a pixel still shows.
    const int right = std::max(HAxisValueToPoint(event->GetEnd()), left + 1);
    const CKXRect rect(left, m_titleRect.top, right, m_titleRect.bottom);
    if (event->GetType() == 1) {
        SemiTransparentRect(dc, &rect, static_cast<COLORREF>(event->GetID()), 127);
        return;
    }
    // Saved after the early return above, so each save meets its restore.
    dc->save();
    const QColor outline = CKXColor::ToQColor(0xBBBBBB);
    const int h = rect.Height();
    const int w = rect.Width();
    auto outlineRect = [&](const CKXRect& r) {
        dc->setPen(QPen(outline, 1));
        dc->setBrush(Qt::NoBrush);
        // A one-pixel pen makes drawRect cover one pixel more than the given size, hence the minus
        // one.
        dc->drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
    };
    // Needs room for two squares with something between them: 100 by 20 gives two squares of 20
    // and a middle of 60. At exactly twice the height the middle would vanish, so the plain box is
    // used.
    if (2 * h < w) {
        const CKXRect leftSquare(rect.left, rect.top, rect.left + h, rect.bottom);
        const CKXRect rightSquare(rect.right - h, rect.top, rect.right, rect.bottom);
        const CKXRect middle(leftSquare.right, rect.top, rightSquare.left, rect.bottom);
        SemiTransparentRect(dc, &leftSquare, 0xE8E7EB, 255);
        SemiTransparentRect(dc, &rightSquare, 0xE8E7EB, 255);
        SemiTransparentRect(dc, &middle, 0xD1C8BF, 255);
        outlineRect(leftSquare);
        outlineRect(rightSquare);
        const QColor arrow = CKXColor::ToQColor(0x666666);
        dc->setPen(QPen(arrow, 1));
        dc->setBrush(arrow);
        // For h 36, a is 4 and b is 6: the left arrow's tip lies 4 left of the centre, its base 2
        // right of it, reaching 6 up and down. The right arrow mirrors this.
        const int a = h / 9;
        const int b = h / 6;
        const int cyL = (leftSquare.top + leftSquare.bottom) / 2;
        const int cxL = (leftSquare.left + leftSquare.right) / 2;
        dc->drawPolygon(
            QPolygon({QPoint(cxL - a, cyL), QPoint(cxL - a + b, cyL - b), QPoint(cxL - a + b, cyL + b)}));
        const int cxR = (rightSquare.left + rightSquare.right) / 2;
        dc->drawPolygon(
            QPolygon({QPoint(cxR + a, cyL), QPoint(cxR + a - b, cyL - b), QPoint(cxR + a - b, cyL + b)}));
    } else {
        SemiTransparentRect(dc, &rect, 0xD1C8BF, 127);
        outlineRect(rect);
    }
    dc->restore();
}

CKXCurve* CKXCurveStage::Clone(unsigned flags, CKXCurve* target) {
    if (!target)
        target = std::make_unique<CKXCurveStage>(m_id, m_window).release();
    // The target is never null here, so the discrete part is copied into it and no plain discrete
    // curve is created.
    CKXCurveDiscrete::Clone(flags, target);
    if (auto* stage = dynamic_cast<CKXCurveStage*>(target))
        stage->m_baseLine = m_baseLine;
    return target;
}

} // namespace QEL::VY7::Curve
