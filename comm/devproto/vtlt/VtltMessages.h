#pragma once
// Window messages a ventilator client posts to its owner window. lParam is
// the client (its CIVtltClient face), or for 6029 a pooled CQelRealtime that
// the receiver releases.

#include "platform/win32/Win32Types.h"

namespace QEL::Comm::Vtlt {

using QEL::Win32::UINT;

inline constexpr UINT WM_VTLT_GET_FLAG = 6025;
inline constexpr UINT WM_VTLT_GET_CONFIG = 6026;
inline constexpr UINT WM_VTLT_GET_SETUP = 6027;
inline constexpr UINT WM_VTLT_SET_SETUP = 6028;    // wParam 1 accepted, 0 refused
inline constexpr UINT WM_VTLT_GET_REALTIME = 6029; // wParam param2 of the frame
inline constexpr UINT WM_VTLT_STANDBY = 6030;      // wParam the device's run state
inline constexpr UINT WM_VTLT_GET_STATE = 6031;    // wParam the state word
inline constexpr UINT WM_VTLT_GET_HEARTBEAT = 6032;
inline constexpr UINT WM_VTLT_MSG_DECRYPT_FAIL = 6222;
inline constexpr UINT WM_VTLT_MSG_CHECK_FAIL = 6223;

} // namespace QEL::Comm::Vtlt
