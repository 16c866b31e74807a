#pragma once
// The process-wide table of window handles behind WindowFunctions.h.

#include "platform/win32/CIMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace QEL::Win32 {

class CWindowRegistry {
public:
    static CWindowRegistry& Instance();

    HWND Create(CIMessageLoop& loop, WindowProc proc);
    bool Destroy(HWND hwnd);
    bool IsWindow(HWND hwnd);
    bool Post(const MSG& message);
    // Wakes the loops of the windows a post batch queued to (each loop once).
    void WakeAfterBatch(const std::vector<HWND>& windows);
    LRESULT Send(const MSG& message);
    bool SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    LRESULT Dispatch(const MSG& message);
    void DetachLoop(CIMessageLoop& loop);

private:
    struct Window {
        WindowProc proc;
        CIMessageLoop* loop = nullptr;
        int activeCalls = 0;
        bool destroying = false; // DestroyWindow runs: WM_DESTROY on its way
    };

    // Waits (lock held) until no handler call of the window runs; not on the
    // loop thread, where the call in progress is the caller's own.
    void WaitIdle(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Window>& window);

    std::mutex m_mutex;
    std::condition_variable m_idle;
    // Loops are called with m_mutex held, so a loop cannot be detached (and
    // destroyed) between looking a window up and queueing to its loop.
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> m_windows;
    std::uintptr_t m_nextId = 0x10000;
};

} // namespace QEL::Win32
