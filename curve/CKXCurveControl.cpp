/*
 * Joins a Qt widget to the curve container. Events enter through event(), which answers tooltip
 * requests itself, offers the others to the container's dispatcher and leaves the rest to QWidget.
 * For a tooltip, the hover state is refreshed first, then QueryToolTip picks the event or curve
 * under the mouse and lets the handler write the text.
 */
#include "curve/CKXCurveControl.h"

#include "curve/internal/CContainerEvents.h"

#include <QHelpEvent>
#include <QToolTip>

namespace QEL::VY7::Curve {

CKXCurveControl::CKXCurveControl(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background before a paint event, so painting must cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    SetDrawWnd(this);
}

CKXCurveControl::~CKXCurveControl() {
    // Detached while both bases still exist, because the container base is destroyed before the
    // QWidget base.
    SetDrawWnd(nullptr);
}

QString CKXCurveControl::TooltipHtml(const std::string& text) {
    // Texts carry names and notes typed by users; they are shown, never interpreted.
    return QStringLiteral("<p style='white-space:pre'>") + QString::fromStdString(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

int CKXCurveControl::QueryToolTip(QPoint clientPoint, QPoint screenPoint, std::string& text,
                                  QPoint& tipPosition) {
    text.clear();
    tipPosition = screenPoint;
    if (!IsTooltipEnabled() || IsOperating() || GetOperationKind() != 0)
        return 0;
    CKXCurve* curve = GetCurveByPos(clientPoint);
    if (!curve)
        return 0;
    CKXHandler* handler = GetHandler();
    Element::CKXEvent* event = curve->IsPointInEvent(clientPoint, 1);
    // An event's tip goes first, but on a selected curve the curve's own tip is tried instead, and
    // only right of the title column.
    if (event && !curve->IsSelected())
        handler->ToolTip(event, 2, curve, screenPoint, tipPosition, text);
    else if (curve->IsTooltipEnabled() && clientPoint.x() > GetDrawRect()->left + GetTitleWidth())
        handler->ToolTip(curve, 1, nullptr, screenPoint, tipPosition, text);
    return text.empty() ? 0 : 1;
}

bool CKXCurveControl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The hover kind of this point decides whether a tip may show.
        OnSetCursorEvent(help->pos());
        std::string text;
        QPoint at;
        if (QueryToolTip(help->pos(), help->globalPos(), text, at))
            QToolTip::showText(at, TooltipHtml(text), this);
        else
            QToolTip::hideText();
        // Handled even when no tip is shown, so the request does not reach QWidget.
        return true;
    }
    if (CContainerEvents::Dispatch(this, this, event))
        return true;
    return QWidget::event(event);
}

} // namespace QEL::VY7::Curve
