/*
 * Hosts the curve window that CStageNavigator draws into and passes window messages on to it. The
 * constructor hands the navigator a factory that builds the control and keeps a plain pointer to
 * it, so ownership lies with the navigator while resizing and repainting happen here.
 */
#include "analysis/panes/CSleepStageNavigationBar.h"

#include "curve/CKXCurveControl.h"

#include <QResizeEvent>

namespace QEL::VY7::Analysis::Panes {

CSleepStageNavigationBar::CSleepStageNavigationBar(AnalysisContext& context, PaneLinks links, QWidget* parent)
    : QWidget(parent) {
    // The navigator owns the curve window; it goes before this widget does.
    auto factory = [this]() -> std::unique_ptr<Curve::CKXContainer> {
        auto control = std::make_unique<Curve::CKXCurveControl>(this);
        control->setObjectName(QStringLiteral("curve65535"));
        // Set while the CStageNavigator constructor runs the factory, hence valid for the
        // setGeometry call that follows.
        m_curveWnd = control.get();
        return control;
    };
    m_navigator = std::make_unique<CStageNavigator>(context, std::move(links), factory);
    m_navigator->Create();
    m_curveWnd->setGeometry(rect());
}

CSleepStageNavigationBar::~CSleepStageNavigationBar() {
    // Destroying a QObject takes it off its parent's child list, so QWidget's destructor does not
    // delete the control again.
    m_navigator.reset();
}

Win32::LRESULT CSleepStageNavigationBar::WndProc(Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                                 Win32::LPARAM lParam) {
    bool handled = false;
    const Win32::LRESULT result = m_navigator->Handle(message, wParam, lParam, handled);
    // Only messages the navigator took can have changed the picture; others cause no repaint.
    if (handled)
        m_curveWnd->update();
    return result;
}

void CSleepStageNavigationBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_curveWnd->setGeometry(0, 0, event->size().width(), event->size().height());
    m_curveWnd->update();
}

} // namespace QEL::VY7::Analysis::Panes
