#pragma once
// The rectangle and window-position records of the dialog helpers, with the
// style and flag values their callers pass.

#include "platform/win32/Win32Types.h"

namespace QEL::Util::UI {

struct RECT {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

// What a window is about to become; OnWindowPosChanging may change `flags`.
struct WINDOWPOS {
    QEL::Win32::HWND hwnd = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    QEL::Win32::UINT flags = 0;
};

inline constexpr QEL::Win32::UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr QEL::Win32::UINT SWP_HIDEWINDOW = 0x0080;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

inline constexpr unsigned long WS_VISIBLE = 0x10000000;
// Pop-up with caption, system menu and modal frame, not visible: the style of
// hidden message windows.
inline constexpr unsigned long kHiddenDialogStyle = 0x80C80080;

} // namespace QEL::Util::UI
