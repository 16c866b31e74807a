/*
 * Translates Qt events into calls on a curve container, so that a window's event() needs one call
 * and a look at the result. True means the event is consumed; false leaves it to the caller, as
 * for focus changes and unlisted types. Mouse positions reach the container rounded to whole
 * pixels in window coordinates, while wheel and menu positions are global. No state is kept
 * between events.
 */
#include "curve/internal/CContainerEvents.h"

#include "curve/CKXContainer.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

namespace QEL::VY7::Curve {

bool CContainerEvents::Dispatch(QWidget* window, CKXContainer* container, QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint: {
            // The painter lives in this case's own scope, so painting on the window has ended when
            // the event returns.
            QPainter painter(window);
            container->PaintWindow(&painter, static_cast<QPaintEvent*>(event)->rect());
            return true;
        }
        case QEvent::Resize: {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            container->OnSizeEvent(0, size.width(), size.height());
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint point = mouse->position().toPoint();
            // The cursor is chosen before the move is handled, as the system asks first.
            if (!container->OnSetCursorEvent(point))
                window->setCursor(Qt::ArrowCursor);
            container->OnMouseMoveEvent(0, point);
            return true;
        }
        // Qt sends a double click in place of the second press, so it is handled as a press;
        // otherwise the second of two quick clicks would reach the container as a release without
        // its press.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint point = mouse->position().toPoint();
            if (mouse->button() == Qt::LeftButton) {
                // The result is dropped here: unlike on a move, no arrow is set as a fallback.
                container->OnSetCursorEvent(point);
                container->OnLButtonDownEvent(0, point);
            } else if (mouse->button() == Qt::RightButton) {
                container->OnRButtonDownEvent(0, point);
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint point = mouse->position().toPoint();
            if (mouse->button() == Qt::LeftButton) {
                container->OnLButtonUpEvent(0, point);
            } else if (mouse->button() == Qt::RightButton) {
                container->OnRButtonUpEvent(0, point);
                // The menu follows the right release on every platform.
                container->OnContextMenuEvent(window, mouse->globalPosition().toPoint());
            }
            return true;
        }
        case QEvent::ContextMenu: {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            // A menu asked for by mouse was already opened by the right release above, so a second
            // one is held back; the menu key still opens it here.
            if (menu->reason() != QContextMenuEvent::Mouse)
                container->OnContextMenuEvent(window, menu->globalPos());
            return true;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // The container takes the delta as a short. Clamping first keeps the direction of a
            // huge turn: 40000 becomes 32767, where a bare cast would wrap to -25536.
            const int delta = std::clamp(wheel->angleDelta().y(), -32768, 32767);
            container->OnMouseWheelEvent(0, static_cast<short>(delta), wheel->globalPosition().toPoint());
            return true;
        }
        case QEvent::Leave:
            container->OnMouseLeaveEvent();
            return true;
        case QEvent::FocusIn:
            container->OnSetFocusEvent();
            // False leaves the event with the caller, for the widget's own focus handling.
            return false;
        case QEvent::FocusOut:
            container->OnKillFocusEvent();
            return false;
        default:
            return false;
    }
}

} // namespace QEL::VY7::Curve
