#pragma once
// Internal: what a curve window draws while the mouse moves: the gesture's
// feedback (drag rectangles, the event or label being moved, the tools) and
// the track line with the time under the pointer. Drawn on a copy of the
// composite layer in the scratch layer, only over the area the feedback
// needs and the area it needed last, so the layers stay untouched.

#include "curve/CKXRect.h"
#include "curve/curve_export.h"

#include <QFont>
#include <QPoint>

class QPainter;

namespace QEL::VY7::Curve {

class CKXContainer;

class CURVE_EXPORT CGestureFeedback {
public:
    explicit CGestureFeedback(CKXContainer& window);

    // The area the feedback needs for the pointer at `point`, within the draw rectangle.
    CKXRect AnimationRect(QPoint point);
    // Steps the gesture, then draws its feedback and shows it.
    void Animate(QPoint point);
    void AdjustSize(int drawHeight);

private:
    void PaintFeedback(QPainter* dc, QPoint point);
    void PaintTrackLine(QPainter* dc, QPoint point);

    CKXContainer& m_window;
    QFont m_trackLineFont;
};

} // namespace QEL::VY7::Curve
