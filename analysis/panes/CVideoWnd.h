#pragma once
// The video pane's window: four toolbar buttons (slower, play from the
// review position, pause, faster) over the camera video panel, which plays
// the night's video through CVideoPane.
//
// The child frame makes it for the J8, J8 Plus, J8 Pro and J8 Elite:
//   auto* pane = new CVideoWnd(context, links, parent);
// (links.reviewPosition gives the main frame's review second); a window
// handle whose procedure calls WndProc takes UWM_VIDEO_SEEK (lParam ms).

#include "analysis/panes/CVideoPane.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/AnalysisContext.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/CIMessageHandler.h"

#include <QWidget>

#include <memory>

class QToolBar;

namespace QEL::VY7::Video {
class CVideoDlg;
}

namespace QEL::VY7::Analysis::Panes {

class ANALYSISPANES_EXPORT CVideoWnd : public QWidget,
                                       public Win32::CIMessageHandler,
                                       public Util::UI::CIUpdateUI {
public:
    static constexpr int kPaneId = 1029;

    // Without a player the pane drives its own camera video panel; tests and
    // pictures may hand in another player (the pane then shows no panel).
    CVideoWnd(AnalysisContext& context, PaneLinks links, QWidget* parent = nullptr,
              CIVideoPlayerControl* player = nullptr);
    ~CVideoWnd() override;

    CVideoPane& Pane() { return *m_pane; }
    QToolBar* ToolBar() const { return m_toolBar; }
    Video::CVideoDlg* Player() const { return m_videoDlg; }
    Win32::LRESULT WndProc(Win32::HWND hwnd, Win32::UINT message, Win32::WPARAM wParam,
                           Win32::LPARAM lParam) override;
    void UpdateUI() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PanelPlayer;

    QToolBar* m_toolBar = nullptr;
    Video::CVideoDlg* m_videoDlg = nullptr;
    std::unique_ptr<PanelPlayer> m_panelPlayer;
    std::unique_ptr<CVideoPane> m_pane;
};

} // namespace QEL::VY7::Analysis::Panes
