/*
 * Forwards each call to the single CWindowRegistry, which holds the window table and its lock; no
 * state is kept here. Both creation overloads end in one registered callable, and the other
 * functions add little more than null checks, packing into MSG and return values.
 */
#include "platform/win32/WindowFunctions.h"

#include "platform/win32/internal/CWindowRegistry.h"

namespace QEL::Win32 {

HWND CreateWindowHandle(CIMessageLoop& loop, WindowProc proc) {
    return CWindowRegistry::Instance().Create(loop, std::move(proc));
}

HWND CreateWindowHandle(CIMessageLoop& loop, CIMessageHandler& handler) {
    CIMessageHandler* target = &handler;
    // The lambda copies the pointer, so the registered callable does not refer to this function's
    // locals after it returns.
    return CWindowRegistry::Instance().Create(
        loop, [target](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            return target->WndProc(hwnd, message, wParam, lParam);
        });
}

bool DestroyWindow(HWND hwnd) {
    return CWindowRegistry::Instance().Destroy(hwnd);
}

bool IsWindow(HWND hwnd) {
    // Null is id 0 and ids start at 0x10000, so this check only saves taking the lock.
    return hwnd != nullptr && CWindowRegistry::Instance().IsWindow(hwnd);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return hwnd != nullptr && CWindowRegistry::Instance().Post(MSG{hwnd, message, wParam, lParam});
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == nullptr)
        return 0;
    return CWindowRegistry::Instance().Send(MSG{hwnd, message, wParam, lParam});
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    return CWindowRegistry::Instance().SetTimer(hwnd, id, elapseMs) ? id : 0;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
    return CWindowRegistry::Instance().KillTimer(hwnd, id);
}

LRESULT DispatchMessage(const MSG& message) {
    if (message.hwnd == nullptr)
        return 0;
    return CWindowRegistry::Instance().Dispatch(message);
}

void DetachMessageLoop(CIMessageLoop& loop) {
    CWindowRegistry::Instance().DetachLoop(loop);
}

} // namespace QEL::Win32
