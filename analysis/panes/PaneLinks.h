#pragma once
// How the list panes, the navigator, the video pane and the display and
// settings dialogs reach the other windows of the review program. Every
// link is a SendMessage to one window that the frames resolve when the
// message goes out (the active view, a pane of the active child frame, the
// main frame's navigator); an empty link sends nothing.

#include "analysis/panes/CTrendPane.h"

#include <functional>

namespace QEL::VY7::Analysis::Panes {

struct PaneLinks {
    MessageSender toView;      // the active view of the active child frame
    MessageSender toVideo;     // the video pane of that child frame
    MessageSender toTrendPane; // the trend pane of that child frame
    MessageSender toEventList; // the event list pane of that child frame
    MessageSender toNavigator; // the hypnogram navigator of the main frame
    // The main frame's review position: start of the shown page, seconds
    // from the recording start (read after the view moved it).
    std::function<int()> reviewPosition;
    // Whether the main frame has an active review window; without one the
    // navigator's clicks go nowhere.
    std::function<bool()> hasActiveFrame;

    static Win32::LRESULT Send(const MessageSender& to, Win32::UINT message, Win32::WPARAM wParam,
                               Win32::LPARAM lParam) {
        return to ? to(message, wParam, lParam) : 0;
    }
    int ReviewPosition() const { return reviewPosition ? reviewPosition() : 0; }
};

} // namespace QEL::VY7::Analysis::Panes
