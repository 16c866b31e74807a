/*
 * Creates the signal view and ties it to the frame in both directions. Outward, the view reports
 * through a notice router, a message box sink and a set of hooks that write the ribbon's edits.
 * Inward, the handler attached to the widget's handle turns ribbon commands into page moves or
 * view commands and passes other messages to the view's window procedure. The sinks and hooks are
 * set before the handle is attached, and the first update is left to the caller through the
 * returned ViewWindow.
 */
#include "analysis/app/SignalView.h"

#include "analysis/app/AppCommands.h"
#include "analysis/app/CMainFrame.h"
#include "analysis/app/CStudyDialogs.h"
#include "analysis/app/FrameLinks.h"
#include "analysis/view/window/CAnalysisView.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/WindowFunctions.h"

#include <QObject>
#include <QPointer>

namespace QEL::VY7::Analysis::App {

namespace {

using View::NoticeTarget;
using View::PagePosition::TimeTexts;

// Pane notices go to the pane of the view's own review window, found when
// the notice goes out (the panes are made after the view); the main frame's
// to the main frame.
class CNoticeRouter : public QObject, public View::CIViewNoticeSink {
public:
    // As a QObject child of the view, the router is deleted with it, so the plain `m_view` pointer
    // does not outlive its widget.
    CNoticeRouter(QWidget* view, Win32::HWND mainWindow)
        : QObject(view), m_view(view), m_mainWindow(mainWindow) {}

    // Each pane case only chooses a sender, and the one Send after the switch delivers the notice.
    // The main frame's handle is known from the start, so that case sends directly and returns.
    void Notify(const View::ViewNotice& notice) override {
        Panes::MessageSender to;
        switch (notice.target) {
            case NoticeTarget::EventPane:
                to = ToChildPane(m_view, PANE_EVENT);
                break;
            case NoticeTarget::TrendPane:
                to = ToChildPane(m_view, PANE_TREND);
                break;
            case NoticeTarget::MarkerPane:
                to = ToChildPane(m_view, PANE_MARKER);
                break;
            case NoticeTarget::PropertyPane:
                to = ToChildPane(m_view, PANE_PROPERTIES);
                break;
            case NoticeTarget::HrvPane:
                to = ToChildPane(m_view, PANE_HRV);
                break;
            case NoticeTarget::VideoPane:
                to = ToChildPane(m_view, PANE_VIDEO);
                break;
            case NoticeTarget::NavigatorPane:
                to = ToNavigator(m_view);
                break;
            case NoticeTarget::MainFrame:
                Win32::SendMessage(m_mainWindow, notice.message, static_cast<Win32::WPARAM>(notice.wParam),
                                   static_cast<Win32::LPARAM>(notice.lParam));
                return;
        }
        Panes::PaneLinks::Send(to, notice.message, static_cast<Win32::WPARAM>(notice.wParam),
                               static_cast<Win32::LPARAM>(notice.lParam));
    }

private:
    QWidget* m_view;
    Win32::HWND m_mainWindow;
};

class CViewMessageSink : public QObject, public CMessageBoxSink {
public:
    // Owned by the view like the router. The language pack is held by reference and must outlive
    // the view.
    CViewMessageSink(const LANGPACK::CQelLangPack& langPack, QWidget* view)
        : QObject(view), CMessageBoxSink(langPack, view) {}
};

// A frame that supplies no reader gives empty text, because calling an empty std::function would
// throw.
std::string Shown(const FramePageTexts& texts, Win32::UINT id) {
    return texts.shown ? texts.shown(id) : std::string();
}

// The ribbon's page edits: what the user typed against what the frame last
// wrote into them.
void EditCommand(View::CAnalysisView& view, const FramePageTexts& texts, Win32::UINT id) {
    if (id == ID_EPOCH_EDIT) {
        // The epoch edit stands alone; a command from one hour, minute or second edit passes on
        // the texts of all three.
        view.Mover().GotoEpochText(Shown(texts, ID_EPOCH_EDIT));
    } else if (id >= ID_CURRENT_HOUR && id <= ID_CURRENT_SECOND) {
        const TimeTexts typed{Shown(texts, ID_CURRENT_HOUR), Shown(texts, ID_CURRENT_MINUTE),
                              Shown(texts, ID_CURRENT_SECOND)};
        // Stays three empty texts when the frame offers no stored ones.
        TimeTexts stored;
        if (texts.stored)
            stored = {texts.stored(ID_CURRENT_HOUR), texts.stored(ID_CURRENT_MINUTE),
                      texts.stored(ID_CURRENT_SECOND)};
        view.Mover().ClockEdit(static_cast<int>(id), typed, stored);
    } else {
        // Reached for all remaining ids, so it relies on the caller to pass nothing beyond
        // ID_OFFSET_SECOND. No stored texts are compared here.
        view.Mover().ElapsedEdit(
            {Shown(texts, ID_OFFSET_HOUR), Shown(texts, ID_OFFSET_MINUTE), Shown(texts, ID_OFFSET_SECOND)});
    }
}

} // namespace

ViewWindow MakeSignalView(const WindowServices& services, const LANGPACK::CQelLangPack& langPack,
                          QWidget* parent) {
    auto* view = new View::CAnalysisView(services.context, parent);
    view->setObjectName(QStringLiteral("signal-view"));
    view->SetMessageLoop(&services.loop);
    view->SetNoticeSink(new CNoticeRouter(view, services.mainWindow));
    view->SetMessageSink(new CViewMessageSink(langPack, view));

    // Copied, so that the hooks and the handler below do not refer to `services` after this
    // function returns.
    const FramePageTexts texts = services.pageTexts;
    const Win32::HWND mainWindow = services.mainWindow;
    const QPointer<QWidget> at(view);
    View::CAnalysisView::Hooks hooks;
    hooks.toMainWindow = [mainWindow](Win32::UINT message) { Win32::SendMessage(mainWindow, message, 0, 0); };
    hooks.timeEdits = [texts](const TimeTexts& clock, const TimeTexts& elapsed) {
        if (!texts.set)
            return;
        texts.set(ID_CURRENT_HOUR, clock.hour);
        texts.set(ID_CURRENT_MINUTE, clock.minute);
        texts.set(ID_CURRENT_SECOND, clock.second);
        texts.set(ID_OFFSET_HOUR, elapsed.hour);
        texts.set(ID_OFFSET_MINUTE, elapsed.minute);
        texts.set(ID_OFFSET_SECOND, elapsed.second);
    };
    hooks.epochText = [texts](const std::string& text) {
        if (texts.set)
            texts.set(ID_EPOCH_EDIT, text);
    };
    // Looks for the main frame on each call, as the view may not lie in one yet; until then the
    // answer is false.
    hooks.autoTurning = [at]() {
        CMainFrame* frame = MainFrameOf(at.data());
        return frame != nullptr && (frame->Commands().IsAutoForward() || frame->Commands().IsAutoBackward());
    };
    view->SetHooks(std::move(hooks));

    // The frame's messages; its ribbon commands come as WM_COMMAND with the
    // id in wParam. WM_DESTROY arrives when only the QWidget part is left.
    UI::CWidgetHandle::Attach(view, services.loop,
                              [view, texts](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam,
                                            Win32::LPARAM lParam) -> Win32::LRESULT {
                                  // Must stay the first test: the branches below call into the
                                  // CAnalysisView part, which is already gone by then.
                                  if (message == Win32::WM_DESTROY)
                                      return 0;
                                  if (message == WM_COMMAND) {
                                      // Keeps the low word, which holds the command id in
                                      // WM_COMMAND.
                                      const auto id = static_cast<Win32::UINT>(wParam & 0xFFFF);
                                      // The range test needs the epoch, clock and offset edit ids
                                      // to be consecutive, with no other command between them.
                                      if (id >= ID_EPOCH_EDIT && id <= ID_OFFSET_SECOND)
                                          EditCommand(*view, texts, id);
                                      else
                                          view->OnCommand(static_cast<int>(id));
                                      return 0;
                                  }
                                  return view->WindowProc(message, wParam, lParam);
                              });
    // Both closures hold the plain view pointer and may be called only while the view exists.
    return ViewWindow{view, [view](QPrinter& printer) { view->Print(printer); },
                      [view]() { view->OnInitialUpdate(); }};
}

// Gives -1 for null or for a widget that is not a signal view, which keeps it apart from position
// 0; PositionOf depends on this.
int SignalViewPosition(QWidget* view) {
    auto* signalView = dynamic_cast<View::CAnalysisView*>(view);
    return signalView != nullptr ? signalView->Page().position : -1;
}

} // namespace QEL::VY7::Analysis::App
