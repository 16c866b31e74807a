#pragma once
// The curve window: a QWidget that is also a CKXContainer. It paints the
// container, passes its size, mouse, wheel, context-menu and focus events
// to the container's event operations, and shows the tooltips that the
// handler fills. Timers 1 (sweep) and 2 (auto-scroll) are the container's
// Qt timers.
//
// The host creates it as a child widget, configures the container and binds
// its handler; the widget is its own draw window. GUI thread only.

#include "curve/CKXContainer.h"
#include "curve/curve_export.h"

#include <QString>
#include <QWidget>

#include <string>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXCurveControl : public QWidget, public CKXContainer {
    Q_OBJECT
public:
    explicit CKXCurveControl(QWidget* parent = nullptr);
    ~CKXCurveControl() override;

    // The tip the handler gives for a point: 1 with its text and position,
    // 0 when none is offered (no curve, a pending hover kind, tooltips off,
    // a gesture under way, or an empty text).
    int QueryToolTip(QPoint clientPoint, QPoint screenPoint, std::string& text, QPoint& tipPosition);
    // The handler's text as tooltip markup: '<', '>' and '&' shown as such.
    static QString TooltipHtml(const std::string& text);

protected:
    bool event(QEvent* event) override;
};

} // namespace QEL::VY7::Curve
