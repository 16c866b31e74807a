/*
 * Numbers the notifications that reach the owner's window procedure as its message argument. The
 * values lie between WM_USER (1024) and WM_APP (32768), the range Windows leaves to a window class
 * for private messages. The number alone tells the receiver what lParam points to, so it must be
 * checked before lParam is cast.
 */
#pragma once
// Window messages a VY7 recorder client posts to its owner window. lParam is
// the client (its CIVY7Client face) or a pooled record the receiver releases.

#include "platform/win32/Win32Types.h"

namespace QEL::Comm::VY7 {

using QEL::Win32::UINT;

inline constexpr UINT WM_VY7_GET_STATE = 6225;
inline constexpr UINT WM_VY7_GET_MODEL = 6226;
inline constexpr UINT WM_VY7_GET_CHANNEL_CONFIG = 6227;
inline constexpr UINT WM_VY7_EEG_ECG_DATA = 6228;
inline constexpr UINT WM_VY7_EEG_ECG_DATA24 = 6229;
inline constexpr UINT WM_VY7_OTHER_DATA = 6230;
inline constexpr UINT WM_VY7_OTHER_DATA_1HZ = 6231;
inline constexpr UINT WM_VY7_OTHER_DATA_50HZ = 6232;
inline constexpr UINT WM_VY7_GET_FLAG = 6325;
inline constexpr UINT WM_VY7_GET_CONFIG = 6326;
inline constexpr UINT WM_VY7_GET_SETUP = 6327;
inline constexpr UINT WM_VY7_GET_USAGE = 6328;
inline constexpr UINT WM_VY7_GET_SN = 6329;
inline constexpr UINT WM_VY7_GET_GUID = 6330;
inline constexpr UINT WM_VY7_GET_SOFTWARE_VERSION = 6331;
inline constexpr UINT WM_VY7_GET_CHANNEL_KVALUE = 6332;
inline constexpr UINT WM_VY7_STOP_RECORD_DATA = 6333;
inline constexpr UINT WM_VY7_START_RECORD_DATA = 6334;
inline constexpr UINT WM_VY7_IMPEDANCE_DETECTION = 6335;
inline constexpr UINT WM_VY7_WAVEFORM_CALIBRATION = 6336;
inline constexpr UINT WM_VY7_BIOLOGICAL_CALIBRATION = 6337;
// The recorder sends impedance values unasked while detection runs, so this one can arrive without
// a matching read request from the PC.
inline constexpr UINT WM_VY7_GET_ELECTRODE_IMPEDANCE = 6338;
inline constexpr UINT WM_VY7_START_AUTO_UPLOAD = 6339;
inline constexpr UINT WM_VY7_STOP_AUTO_UPLOAD = 6340;
inline constexpr UINT WM_VY7_GET_PATIENT = 6341;
inline constexpr UINT WM_VY7_SET_PATIENT = 6342;
inline constexpr UINT WM_VY7_MSG_CHECK_FAIL = 6423;

} // namespace QEL::Comm::VY7
