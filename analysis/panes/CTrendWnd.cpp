/*
 * Hosts the trend pane in a Qt widget. The constructor gives CTrendPane a factory that makes its
 * two curve windows, and keeps raw pointers to them for layout and repainting. A message goes to
 * the pane first, then both curve windows are scheduled for a repaint.
 */
#include "analysis/panes/CTrendWnd.h"

#include "curve/CKXCurveControl.h"

#include <QResizeEvent>

namespace QEL::VY7::Analysis::Panes {

CTrendWnd::CTrendWnd(AnalysisContext& context, std::filesystem::path tmpDir, TrendSenders senders,
                     std::function<void(const std::string&)> errorBox, QWidget* parent)
    : QWidget(parent) {
    // The pane owns both curve windows; they go before this widget does.
    auto factory = [this](int which) -> std::unique_ptr<Curve::CKXContainer> {
        // Index 0 is the navigator strip, another index the trend area; the raw pointer is noted
        // before ownership moves to the pane.
        auto control = std::make_unique<Curve::CKXCurveControl>(this);
        (which == 0 ? m_navigatorWnd : m_trendWnd) = control.get();
        return control;
    };
    m_pane = std::make_unique<CTrendPane>(context, std::move(tmpDir), std::move(senders), std::move(errorBox),
                                          factory);
    m_pane->Create();
}

CTrendWnd::~CTrendWnd() {
    m_pane.reset();
}

Win32::LRESULT CTrendWnd::WndProc(Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                  Win32::LPARAM lParam) {
    const Win32::LRESULT result = m_pane->OnMessage(message, wParam, lParam);
    m_navigatorWnd->update();
    m_trendWnd->update();
    return result;
}

void CTrendWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    m_navigatorWnd->setGeometry(0, 0, cx, CTrendPane::kNavigatorHeight);
    // A window lower than the strip gives the trend area height 0, not a negative one.
    m_trendWnd->setGeometry(0, CTrendPane::kNavigatorHeight, cx,
                            std::max(0, cy - CTrendPane::kNavigatorHeight));
    m_pane->TrendArea().RecalculateCurves();
    m_navigatorWnd->update();
    m_trendWnd->update();
}

} // namespace QEL::VY7::Analysis::Panes
