#pragma once
// How the panes of a review window, the main frame's navigator and the
// settings dialogs reach the other windows. Each sender finds its window when
// the message goes out, so a pane made before its neighbour (the event list
// before the video pane) and review windows opened later are found; a window
// that is not there receives nothing.

#include "analysis/panes/PaneLinks.h"
#include "platform/win32/Win32Types.h"

class QWidget;

namespace QEL::VY7::Analysis::App {

class CMainFrame;

// Links of a pane docked in a review window: `anchor` is a widget inside that
// window (the pane's dock), `view` its view.
Panes::PaneLinks ChildPaneLinks(QWidget* anchor, Win32::HWND view);

// Links of the main frame's own windows: those of its active review window.
Panes::PaneLinks MainFrameLinks(CMainFrame& frame);

// A sender to pane `paneId` of the review window `anchor` lies in, and to
// the hypnogram navigator of its main frame.
Panes::MessageSender ToChildPane(QWidget* anchor, Win32::UINT paneId);
Panes::MessageSender ToNavigator(QWidget* anchor);

// The main frame `widget` lies in, or null.
CMainFrame* MainFrameOf(QWidget* widget);

} // namespace QEL::VY7::Analysis::App
