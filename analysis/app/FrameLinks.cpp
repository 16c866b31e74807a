/*
 * Builds message senders as closures that hold a way to find a window, not the window itself.
 * ChildPaneLinks starts at an anchor widget and climbs its parents, while MainFrameLinks asks the
 * frame for its active child; both then go through PaneOf, NavigatorOf and PositionOf. Null passes
 * through every step, so a broken chain ends in 0 or false instead of a call on a missing object.
 */
#include "analysis/app/FrameLinks.h"

#include "analysis/app/AppCommands.h"
#include "analysis/app/CChildFrame.h"
#include "analysis/app/CMainFrame.h"
#include "analysis/app/SignalView.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/WindowFunctions.h"

#include <QDockWidget>
#include <QPointer>

namespace QEL::VY7::Analysis::App {

namespace {

// Tests the start widget before its parents, so a widget that is itself a T is its own answer. A
// null start skips the loop and gives null.
template <typename T>
T* AncestorOf(QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* found = dynamic_cast<T*>(widget))
            return found;
    }
    return nullptr;
}

// `find` runs again for each message. Without a target the result is 0, which a caller cannot tell
// from a handler that answered 0.
Panes::MessageSender SendTo(std::function<Win32::HWND()> find) {
    return [find = std::move(find)](Win32::UINT message, Win32::WPARAM wParam,
                                    Win32::LPARAM lParam) -> Win32::LRESULT {
        const Win32::HWND target = find();
        return target != nullptr ? Win32::SendMessage(target, message, wParam, lParam) : 0;
    };
}

Win32::HWND HandleOf(QWidget* widget) {
    return widget != nullptr ? UI::CWidgetHandle::Of(widget) : nullptr;
}

Win32::HWND PaneOf(const CChildFrame* child, Win32::UINT paneId) {
    return child != nullptr ? HandleOf(child->Pane(paneId)) : nullptr;
}

Win32::HWND NavigatorOf(const CMainFrame* frame) {
    return frame != nullptr && frame->Navigator() != nullptr ? HandleOf(frame->Navigator()->widget())
                                                             : nullptr;
}

// Takes the page of View() when there is one, otherwise asks the view widget. SignalViewPosition
// answers -1 for a widget of another kind, which becomes 0 here, so 0 can also mean that there is
// no position.
int PositionOf(const CChildFrame* child) {
    if (child == nullptr)
        return 0;
    if (child->View() != nullptr)
        return child->View()->Page().position;
    const int position = SignalViewPosition(child->ViewWidget());
    return position >= 0 ? position : 0;
}

} // namespace

CMainFrame* MainFrameOf(QWidget* widget) {
    return AncestorOf<CMainFrame>(widget);
}

Panes::MessageSender ToChildPane(QWidget* anchor, Win32::UINT paneId) {
    // The QPointer turns null when the widget is destroyed, so a sender kept longer than its
    // anchor finds nothing.
    const QPointer<QWidget> at(anchor);
    return SendTo([at, paneId]() { return PaneOf(AncestorOf<CChildFrame>(at.data()), paneId); });
}

Panes::MessageSender ToNavigator(QWidget* anchor) {
    const QPointer<QWidget> at(anchor);
    return SendTo([at]() { return NavigatorOf(MainFrameOf(at.data())); });
}

Panes::PaneLinks ChildPaneLinks(QWidget* anchor, Win32::HWND view) {
    const QPointer<QWidget> at(anchor);
    const auto child = [at]() { return AncestorOf<CChildFrame>(at.data()); };
    Panes::PaneLinks links;
    // The one fixed target: the handle is captured when the links are built and is not looked up
    // again.
    links.toView = SendTo([view]() { return view; });
    links.toVideo = SendTo([child]() { return PaneOf(child(), PANE_VIDEO); });
    links.toTrendPane = SendTo([child]() { return PaneOf(child(), PANE_TREND); });
    links.toEventList = SendTo([child]() { return PaneOf(child(), PANE_EVENT); });
    links.toNavigator = SendTo([at]() { return NavigatorOf(MainFrameOf(at.data())); });
    links.reviewPosition = [child]() { return PositionOf(child()); };
    // Asks the main frame, not the anchor's own review window, so another active review window
    // also counts.
    links.hasActiveFrame = [at]() {
        const CMainFrame* frame = MainFrameOf(at.data());
        return frame != nullptr && frame->ActiveChild() != nullptr;
    };
    return links;
}

Panes::PaneLinks MainFrameLinks(CMainFrame& frame) {
    const QPointer<CMainFrame> at(&frame);
    // Asked anew on each use, so the links follow the user from one review window to the next.
    const auto child = [at]() { return at ? at->ActiveChild() : nullptr; };
    Panes::PaneLinks links;
    links.toView = SendTo([child]() {
        const CChildFrame* active = child();
        return active != nullptr ? active->ViewHandle() : nullptr;
    });
    links.toVideo = SendTo([child]() { return PaneOf(child(), PANE_VIDEO); });
    links.toTrendPane = SendTo([child]() { return PaneOf(child(), PANE_TREND); });
    links.toEventList = SendTo([child]() { return PaneOf(child(), PANE_EVENT); });
    links.toNavigator = SendTo([at]() { return NavigatorOf(at.data()); });
    links.reviewPosition = [child]() { return PositionOf(child()); };
    links.hasActiveFrame = [child]() { return child() != nullptr; };
    return links;
}

} // namespace QEL::VY7::Analysis::App
