#pragma once
// The word types and message numbers that code written against window
// messages expects, without any GUI behind them.
//
// A window handle is an opaque id handed out by the process-wide window
// registry (see WindowFunctions.h). It is never dereferenced; ids are not
// reused, so a handle kept after its window is gone stays invalid.

#include <cstdint>

namespace QEL::Win32 {

struct HWND__; // never defined: handles are ids, not objects
using HWND = HWND__*;

using UINT = unsigned int;
using DWORD = std::uint32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// Shortest timer period; shorter requests are raised to it.
inline constexpr UINT USER_TIMER_MINIMUM = 10;

// One queued message. For WM_TIMER, wParam is the timer id.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Payload of WM_COPYDATA (lParam points to it). The receiver copies what it
// keeps before its handler returns; the data belongs to the sender.
struct COPYDATASTRUCT {
    ULONG_PTR dwData = 0; // the message's code
    DWORD cbData = 0;     // bytes at lpData
    void* lpData = nullptr;
};

// A local or UTC calendar time as the device records carry it.
struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;     // 1 to 12
    std::uint16_t wDayOfWeek = 0; // 0 Sunday
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

} // namespace QEL::Win32
