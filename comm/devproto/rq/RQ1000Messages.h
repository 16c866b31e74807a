#pragma once
// Window messages an RQ1000 recorder client posts to its owner window. lParam
// is the client's CIRQ1000Client face. 6526 is not used.

#include "platform/win32/Win32Types.h"

namespace QEL::Comm::RQ1000 {

using QEL::Win32::UINT;

inline constexpr UINT WM_RQ1000_GET_SN = 6525;
inline constexpr UINT WM_RQ1000_GET_PATIENT_INFO = 6527;
// wParam: the block's byte count, plus 0x10000 on the end block.
inline constexpr UINT WM_RQ1000_GET_DATA = 6528;
inline constexpr UINT WM_RQ1000_REGISTER_PATIENT_INFO = 6529;
inline constexpr UINT WM_RQ1000_NO_DATA = 6530;
inline constexpr UINT WM_RQ1000_MSG_CHECK_FAIL = 6623;

inline constexpr unsigned kEndBlockBit = 0x10000;

} // namespace QEL::Comm::RQ1000
