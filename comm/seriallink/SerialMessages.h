#pragma once
// Window messages of the serial transport. lParam is the CSerialClient face
// of the client (or 0 where the message says so); the owner reaches the
// family face by dynamic_cast.

#include "platform/win32/Win32Types.h"

namespace QEL::Comm::Serial {

using QEL::Win32::UINT;

inline constexpr UINT WM_SERIAL_OPEN = 6855;      // Init opened the port
inline constexpr UINT WM_SERIAL_OPEN_FAIL = 6856; // lParam the client, which the receiver releases
inline constexpr UINT WM_SERIAL_ERROR = 6857;     // reserved, never posted
inline constexpr UINT WM_SERIAL_TIMEOUT = 6858;   // no data for longer than the time-out
inline constexpr UINT WM_SERIAL_CLOSE = 6859; // the port was closed; lParam 0 when the client is going away

} // namespace QEL::Comm::Serial
