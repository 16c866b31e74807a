#pragma once
// Window messages an RQ600 recorder client posts to its owner window. lParam
// is the client's CIRQ600Client face.

#include "platform/win32/Win32Types.h"

namespace QEL::Comm::RQ600 {

using QEL::Win32::UINT;

inline constexpr UINT WM_RQ600_GET_FLAG = 6425;
inline constexpr UINT WM_RQ600_GET_INDEX = 6426;
// wParam: the sector reply's content length, plus 0x10000 on the record's last sector.
inline constexpr UINT WM_RQ600_GET_DETAILED = 6427;
inline constexpr UINT WM_RQ600_GET_PATIENT_INFO = 6428;
// wParam 1: the recorder answered the patient write.
inline constexpr UINT WM_RQ600_REGISTER_PATIENT_INFO = 6429;
inline constexpr UINT WM_RQ600_MSG_CHECK_FAIL = 6523;

inline constexpr unsigned kLastSectorBit = 0x10000;

} // namespace QEL::Comm::RQ600
