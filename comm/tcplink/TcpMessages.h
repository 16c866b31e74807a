#pragma once
// Window messages of the TCP transport. lParam is the CTcpClient face of the
// client where one is named; the owner reaches the family face by dynamic_cast.

#include "platform/win32/Win32Types.h"

namespace QEL::Comm::Tcp {

using QEL::Win32::UINT;

inline constexpr UINT WM_TCP_BIND_FAIL = 6885; // wParam port (host order): the listener could not be set up
inline constexpr UINT WM_TCP_CONNECTED = 6886; // lParam the new client
inline constexpr UINT WM_TCP_ERROR = 6887;     // client mode: no socket
inline constexpr UINT WM_TCP_TIMEOUT = 6888;   // lParam the client: no data for longer than the time-out
inline constexpr UINT WM_TCP_CONN_CLOSE =
    6889;                                 // lParam the client, or 0 when it was destroyed with the close
inline constexpr UINT WM_TCP_EXIT = 6890; // reserved, never posted
// Client mode: three connect attempts failed. For the file service (protocol 5)
// with a task as user data, wParam and lParam are the low and high 32 bits of
// its case id; otherwise 0.
inline constexpr UINT WM_TCP_CONN_FAIL = 6891;

} // namespace QEL::Comm::Tcp
