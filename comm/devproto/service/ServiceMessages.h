#pragma once
// Window messages of the file-service client, sent synchronously to the owner
// window with lParam the client.

#include "platform/win32/Win32Types.h"

namespace QEL::Comm::Service {

inline constexpr QEL::Win32::UINT WM_SERVICE_FILE_ERROR = 6725;
inline constexpr QEL::Win32::UINT WM_SERVICE_SERVER_MSG_ERROR = 6726;
inline constexpr QEL::Win32::UINT WM_SERVICE_SERVER_FAIL = 6727;
// wParam: 0 the file description was refused, 1 the server failed its
// check, 2 the server refused the session key.
inline constexpr QEL::Win32::UINT WM_SERVICE_VERIFY_FILE_FAIL = 6728;
inline constexpr QEL::Win32::UINT WM_SERVICE_SERVER_CHECK_FILE_FAIL = 6729;
inline constexpr QEL::Win32::UINT WM_SERVICE_UPLOAD_PROGRESS = 6730;
inline constexpr QEL::Win32::UINT WM_SERVICE_UPLOAD_RESULT = 6731;
inline constexpr QEL::Win32::UINT WM_SERVICE_DOWNLOAD_PROGRESS = 6732;
inline constexpr QEL::Win32::UINT WM_SERVICE_DOWNLOAD_RESULT = 6733;

} // namespace QEL::Comm::Service

namespace QEL::Comm::Service::Command {

inline constexpr unsigned short kVerifyServer = 0;
inline constexpr unsigned short kVerifyServerAnswer = 1;
inline constexpr unsigned short kConfirmKey = 2;
inline constexpr unsigned short kConfirmKeyAnswer = 3;
inline constexpr unsigned short kVerifyFile = 600;
inline constexpr unsigned short kVerifyFileAnswer = 601;
inline constexpr unsigned short kUploadFile = 602;
inline constexpr unsigned short kUploadFileAnswer = 603;
inline constexpr unsigned short kDownloadFile = 604;
inline constexpr unsigned short kDownloadFileAnswer = 605;

} // namespace QEL::Comm::Service::Command
