#pragma once
// Window messages of the USB transport. lParam is the CUsbClient face of the
// client (or 0 where the message says so); the owner reaches the family face
// by dynamic_cast.

#include "platform/win32/Win32Types.h"

namespace QEL::Comm::Usb {

using QEL::Win32::UINT;

inline constexpr UINT WM_USB_OPEN = 6825; // Init opened the device
inline constexpr UINT WM_USB_OPEN_FAIL =
    6826; // wParam the device number; lParam the client, which the receiver releases
inline constexpr UINT WM_USB_ERROR = 6827;   // failed queue poll, overrun, failed read or write
inline constexpr UINT WM_USB_TIMEOUT = 6828; // idle timer; read or write time-out of the driver
inline constexpr UINT WM_USB_CLOSE = 6829;   // the device was closed; lParam 0 when the client is going away

} // namespace QEL::Comm::Usb
