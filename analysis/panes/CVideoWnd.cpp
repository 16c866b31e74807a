/*
 * Lays a toolbar over the video panel and joins both to a CVideoPane. Clicks and window messages
 * go to the pane, which calls the player interface; PanelPlayer passes those calls on to the
 * CVideoDlg unless the constructor was given another player. The pane is started at the end of
 * construction, so with the window's own panel the constructor blocks for the opening wait.
 */
#include "analysis/panes/CVideoWnd.h"

#include "platform/langpack/CQelLangPack.h"
#include "videopanel/CVideoDlg.h"

#include <QAction>
#include <QResizeEvent>
#include <QStyle>
#include <QToolBar>

#include <chrono>
#include <thread>

namespace QEL::VY7::Analysis::Panes {

// The camera video panel behind the pane's player interface.
class CVideoWnd::PanelPlayer : public CIVideoPlayerControl {
public:
    explicit PanelPlayer(Video::CVideoDlg& dlg) : m_dlg(dlg) {}
    bool StartPlayVideoFile(const std::string& path) override { return m_dlg.StartPlayVideoFile(path); }
    bool PausePlayVideoFile() override { return m_dlg.PausePlayVideoFile(); }
    bool SetPlayedTimeByView(std::uint32_t ms, bool absolute) override {
        return m_dlg.SetPlayedTimeByView(ms, absolute);
    }
    int PlayFastByStep(int n) override { return m_dlg.PlayFastByStep(n); }
    int PlaySlowByStep(int n) override { return m_dlg.PlaySlowByStep(n); }

private:
    Video::CVideoDlg& m_dlg;
};

namespace {

constexpr int kToolBarHeight = 30;

struct Button {
    int command;
    QStyle::StandardPixmap icon;
    // Language pack key, looked up in UpdateUI and not when the button is made.
    const char* tipKey;
};
// The order here is the button order, and UpdateUI pairs tooltips with actions by the same index.
const Button kButtons[] = {
    {CVideoPane::kCommandSlower, QStyle::SP_MediaSeekBackward, "ANALYSIS_ID_VIDEOBTN_BACK"},
    {CVideoPane::kCommandPlay, QStyle::SP_MediaPlay, "ANALYSIS_ID_VIDEOBTN_PLAY"},
    {CVideoPane::kCommandPause, QStyle::SP_MediaPause, "ANALYSIS_ID_VIDEOBTN_PAUSE"},
    {CVideoPane::kCommandFaster, QStyle::SP_MediaSeekForward, "ANALYSIS_ID_VIDEOBTN_FORWARD"}};

} // namespace

CVideoWnd::CVideoWnd(AnalysisContext& context, PaneLinks links, QWidget* parent, CIVideoPlayerControl* player)
    : QWidget(parent) {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolbar250"));
    m_toolBar->setIconSize(QSize(20, 20));
    m_toolBar->setMovable(false);
    for (const Button& b : kButtons) {
        QAction* action = m_toolBar->addAction(style()->standardIcon(b.icon), QString());
        action->setData(b.command);
        // m_pane is still null at this point; the lambda reads it only on a click, by which time
        // the constructor has set it.
        QObject::connect(action, &QAction::triggered, this,
                         [this, command = b.command] { m_pane->OnCommand(command); });
    }
    std::function<void(int)> wait;
    // With a player handed in, m_videoDlg stays null and wait stays empty, so Start does not
    // sleep.
    if (player == nullptr) {
        m_videoDlg = new Video::CVideoDlg(this);
        m_videoDlg->show();
        m_panelPlayer = std::make_unique<PanelPlayer>(*m_videoDlg);
        player = m_panelPlayer.get();
        // The panel opens the file before the first pause.
        wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    }
    // The pane keeps only a reference to the player, so a player handed in has to stay alive as
    // long as this window uses it.
    m_pane =
        std::make_unique<CVideoPane>(context.m_strPatientFolder, std::move(links), *player, std::move(wait));
    UpdateUI();
    m_pane->Start();
}

CVideoWnd::~CVideoWnd() {
    // The pane refers to the player and the player to the panel, so they go in that order; the
    // panel is a Qt child and is deleted later by QWidget.
    m_pane.reset();
    m_panelPlayer.reset();
}

Win32::LRESULT CVideoWnd::WndProc(Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                  Win32::LPARAM lParam) {
    bool handled = false;
    return m_pane->Handle(message, wParam, lParam, handled);
}

void CVideoWnd::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("Analysis_Dlg_DOCKPANEL_VIDEO")));
    const auto actions = m_toolBar->actions();
    for (int i = 0; i < actions.size() && i < static_cast<int>(std::size(kButtons)); ++i)
        actions[i]->setToolTip(QString::fromStdString(LANGPACK::Tr(kButtons[i].tipKey)));
}

void CVideoWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int previous = m_toolBar->height();
    m_toolBar->setGeometry(0, 0, event->size().width(), kToolBarHeight);
    if (m_videoDlg != nullptr)
        m_videoDlg->setGeometry(0, previous + 1, event->size().width(),
                                event->size().height() - kToolBarHeight);
}

} // namespace QEL::VY7::Analysis::Panes
