#pragma once
// Internal: the state of one mouse gesture of a curve window, from the hover
// that makes it pending to the release that ends it (a record: public fields).

#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "curve/CKXRect.h"

#include <QPoint>

namespace QEL::VY7::Curve {

class CKXCurve;

struct COperation {
    enum Kinds {
        KindNone = 0,
        KindTitleWidth = 1,
        KindBoundary = 2,
        KindCreateEvent = 3,
        KindEventStart = 4,
        KindEventEnd = 5,
        KindMoveEvent = 6,
        KindDragCurve = 7,
        KindMoveLabel = 8,
        KindMagnifier = 10,
        KindStraightedge = 11,
        KindCallipers = 12
    };

    void Clear() {
        inProgress = 0;
        kind = KindNone;
        curve = nullptr;
        event = nullptr;
        label = nullptr;
        eventCreated = 0;
        below = nullptr;
    }

    int inProgress = 0;
    int kind = KindNone;
    CKXCurve* curve = nullptr;
    Element::CKXEvent* event = nullptr;
    Element::CKXLabel* label = nullptr;
    Element::CKXEvent eventCopy;
    Element::CKXLabel labelCopy;
    int eventCreated = 0;
    // Kind 2: the first curve below the boundary and the boundary's y.
    CKXCurve* below = nullptr;
    int boundary = 0;
    int lower = 0;
    int upper = 0;
    QPoint anchor;
    QPoint last;
    CKXRect lastRect;
};

} // namespace QEL::VY7::Curve
