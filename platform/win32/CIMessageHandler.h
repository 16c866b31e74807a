#pragma once
// The receiving side of a window: what a handle's messages are delivered to.

#include "platform/win32/Win32Types.h"

namespace QEL::Win32 {

class CIMessageHandler {
public:
    virtual ~CIMessageHandler() = default;

    // Called on the thread of the window's loop, one message at a time.
    virtual LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

} // namespace QEL::Win32
