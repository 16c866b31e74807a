/*
 * Hosts a magnifier container in a floating tool window. The widget registers itself as the
 * container's draw and listener window, and its events go to the container's dispatcher before the
 * default widget handling.
 */
#include "curve/internal/CMagnifierDlg.h"

#include "curve/internal/CContainerEvents.h"

#include <QCloseEvent>

namespace QEL::VY7::Curve {

CMagnifierDlg::CMagnifierDlg(CKXContainer* owner) : QWidget(nullptr, Qt::Tool) {
    SetContainer(owner);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    SetDrawWnd(this);
    SetListenerWnd(this);
}

CMagnifierDlg::~CMagnifierDlg() {
    // Both are cleared here because the base class destructors run after this body.
    SetDrawWnd(nullptr);
    SetListenerWnd(nullptr);
}

bool CMagnifierDlg::event(QEvent* event) {
    if (CContainerEvents::Dispatch(this, this, event))
        return true;
    return QWidget::event(event);
}

void CMagnifierDlg::closeEvent(QCloseEvent* event) {
    // The window object stays for the next magnifier selection.
    event->ignore();
    hide();
    if (GetContainer())
        GetContainer()->OnMagnifierHide();
}

} // namespace QEL::VY7::Curve
