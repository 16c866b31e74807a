#pragma once
// Window handles and the message functions over them.
//
// A window is a handler registered with a message loop; its handle is an id
// in a process-wide registry. Every function may be called from any thread.
// Messages to a handle whose window is gone fail cleanly (false or 0); nothing
// reaches a destroyed window's handler once DestroyWindow has returned.

#include "platform/win32/CIMessageHandler.h"
#include "platform/win32/CIMessageLoop.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/win32_export.h"

#include <functional>

namespace QEL::Win32 {

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Registers a window whose messages `proc` handles on `loop`'s thread. The
// loop must outlive the window or detach itself (CIMessageLoop). Returns null
// for an empty `proc`.
WIN32_EXPORT HWND CreateWindowHandle(CIMessageLoop& loop, WindowProc proc);

// As above with a handler object, which must outlive the window.
WIN32_EXPORT HWND CreateWindowHandle(CIMessageLoop& loop, CIMessageHandler& handler);

// Sends WM_DESTROY to the window (on its loop's thread, as SendMessage does)
// while the handle still works, so the window can release what it holds;
// then makes the handle invalid and drops its pending messages and timers;
// senders waiting on it get 0. Called from another thread than the loop's, it
// returns only after a handler call in progress for the window has finished.
// False for a handle that is gone or already being destroyed (a DestroyWindow
// from the window's own WM_DESTROY).
WIN32_EXPORT bool DestroyWindow(HWND hwnd);

WIN32_EXPORT bool IsWindow(HWND hwnd);

// Queues the message to the window's loop; false when the window is gone.
WIN32_EXPORT bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the window's handler and returns its result: directly on the loop
// thread, otherwise by handing the message to the loop thread and blocking
// until it was handled. 0 when the window is gone or goes away meanwhile. A
// thread that owns a loop with windows handles messages sent to it while it
// waits, so two loop threads may send to each other.
WIN32_EXPORT LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Starts (or restarts, when the id runs already) a timer that delivers
// WM_TIMER with wParam = `id` to the window on its loop every `elapseMs`
// (at least USER_TIMER_MINIMUM). Returns `id`, or 0 when the window is gone or
// `id` is 0.
WIN32_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);

// Stops the timer; false when it does not run.
WIN32_EXPORT bool KillTimer(HWND hwnd, UINT_PTR id);

// Hands a message to its window's handler on the calling thread; what a loop
// calls for every message it takes. 0 when the window is gone.
WIN32_EXPORT LRESULT DispatchMessage(const MSG& message);

// Destroys every window of the loop; a loop calls it when it goes away. The
// windows get no WM_DESTROY then: their handlers may already be gone.
WIN32_EXPORT void DetachMessageLoop(CIMessageLoop& loop);

} // namespace QEL::Win32
