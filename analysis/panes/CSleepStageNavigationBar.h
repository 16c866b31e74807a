#pragma once
// The hypnogram navigator's window in the main frame: one curve window over
// the whole pane, configured and fed by CStageNavigator.
//
// The main frame makes it when a study is opened:
//   auto* bar = new CSleepStageNavigationBar(context, links, parent);
// with links.toView/toTrendPane/toVideo resolving the active review window
// and links.hasActiveFrame telling whether there is one; a window handle
// whose procedure calls WndProc takes UWM_INIT_STAGE_NAVIGATOR,
// UWM_STAGES_CHANGED, UWM_STAGE_NAVIGATOR_BKCOLOR,
// UWM_STAGE_NAVIGATOR_REFRESH_LINE and UWM_STAGE_SCALE_CHANGED.

#include "analysis/panes/CStageNavigator.h"
#include "analysis/panes/analysispanes_export.h"
#include "platform/win32/CIMessageHandler.h"

#include <QWidget>

#include <memory>

namespace QEL::VY7::Curve {
class CKXCurveControl;
}

namespace QEL::VY7::Analysis::Panes {

class ANALYSISPANES_EXPORT CSleepStageNavigationBar : public QWidget, public Win32::CIMessageHandler {
public:
    CSleepStageNavigationBar(AnalysisContext& context, PaneLinks links, QWidget* parent = nullptr);
    ~CSleepStageNavigationBar() override;

    CStageNavigator& Navigator() { return *m_navigator; }
    Curve::CKXCurveControl* CurveWindow() const { return m_curveWnd; }
    Win32::LRESULT WndProc(Win32::HWND hwnd, Win32::UINT message, Win32::WPARAM wParam,
                           Win32::LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Curve::CKXCurveControl* m_curveWnd = nullptr;
    std::unique_ptr<CStageNavigator> m_navigator;
};

} // namespace QEL::VY7::Analysis::Panes
