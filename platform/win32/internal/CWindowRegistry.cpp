#include "platform/win32/internal/CWindowRegistry.h"

#include "platform/win32/internal/PostBatchState.h"

#include <algorithm>
#include <vector>

namespace QEL::Win32 {

namespace {

std::uintptr_t IdOf(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

} // namespace

CWindowRegistry& CWindowRegistry::Instance() {
    // Never destroyed: windows may be touched from threads still running at exit.
    static CWindowRegistry* registry = new CWindowRegistry;
    return *registry;
}

HWND CWindowRegistry::Create(CIMessageLoop& loop, WindowProc proc) {
    if (!proc)
        return nullptr;
    auto window = std::make_shared<Window>();
    window->proc = std::move(proc);
    window->loop = &loop;
    std::lock_guard lock(m_mutex);
    const std::uintptr_t id = m_nextId++;
    m_windows.emplace(id, std::move(window));
    return reinterpret_cast<HWND>(id);
}

bool CWindowRegistry::Destroy(HWND hwnd) {
    std::unique_lock lock(m_mutex);
    const auto found = m_windows.find(IdOf(hwnd));
    if (found == m_windows.end() || found->second->destroying)
        return false;
    auto window = found->second;
    window->destroying = true;
    lock.unlock();
    // As Win32 does: the window hears of its end while its handle still works.
    Send(MSG{hwnd, WM_DESTROY, 0, 0});
    lock.lock();
    const auto still = m_windows.find(IdOf(hwnd));
    if (still == m_windows.end()) // its loop went away meanwhile
        return true;
    m_windows.erase(still);
    window->loop->DiscardWindow(hwnd);
    WaitIdle(lock, window);
    return true;
}

bool CWindowRegistry::IsWindow(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    return m_windows.count(IdOf(hwnd)) != 0;
}

bool CWindowRegistry::Post(const MSG& message) {
    std::lock_guard lock(m_mutex);
    const auto found = m_windows.find(IdOf(message.hwnd));
    if (found == m_windows.end())
        return false;
    PostBatch::State& batch = PostBatch::ThisThread();
    if (batch.depth == 0)
        return found->second->loop->Post(message);
    // The window is noted before the loop queues, so a wake-up held back is
    // never forgotten; it is cheaper to wake a loop for nothing.
    if (std::find(batch.windows.begin(), batch.windows.end(), message.hwnd) == batch.windows.end())
        batch.windows.push_back(message.hwnd);
    batch.deferring = true;
    const bool queued = found->second->loop->Post(message);
    batch.deferring = false;
    return queued;
}

void CWindowRegistry::WakeAfterBatch(const std::vector<HWND>& windows) {
    std::lock_guard lock(m_mutex);
    std::vector<CIMessageLoop*> woken;
    for (const HWND hwnd : windows) {
        // A window destroyed meanwhile took its messages with it.
        const auto found = m_windows.find(IdOf(hwnd));
        if (found == m_windows.end())
            continue;
        CIMessageLoop* loop = found->second->loop;
        if (std::find(woken.begin(), woken.end(), loop) != woken.end())
            continue;
        woken.push_back(loop);
        loop->WakeAfterBatch();
    }
}

LRESULT CWindowRegistry::Send(const MSG& message) {
    std::unique_lock lock(m_mutex);
    const auto found = m_windows.find(IdOf(message.hwnd));
    if (found == m_windows.end())
        return 0;
    if (found->second->loop->IsLoopThread()) {
        lock.unlock();
        return Dispatch(message);
    }
    auto sent = std::make_shared<CSentMessage>(message);
    if (!found->second->loop->Send(sent))
        return 0;
    // A loop thread keeps handling what is sent to it while it waits. Its loop
    // is found through its windows: a loop without windows receives nothing.
    CIMessageLoop* ownLoop = nullptr;
    for (const auto& [id, window] : m_windows) {
        if (window->loop->IsLoopThread()) {
            ownLoop = window->loop;
            break;
        }
    }
    lock.unlock();
    return ownLoop ? ownLoop->WaitForReply(sent) : sent->Wait();
}

bool CWindowRegistry::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    if (id == 0)
        return false;
    std::lock_guard lock(m_mutex);
    const auto found = m_windows.find(IdOf(hwnd));
    if (found == m_windows.end())
        return false;
    const auto period = std::chrono::milliseconds(std::max(elapseMs, USER_TIMER_MINIMUM));
    return found->second->loop->SetTimer(hwnd, id, period);
}

bool CWindowRegistry::KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(m_mutex);
    const auto found = m_windows.find(IdOf(hwnd));
    return found != m_windows.end() && found->second->loop->KillTimer(hwnd, id);
}

LRESULT CWindowRegistry::Dispatch(const MSG& message) {
    std::shared_ptr<Window> window;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_windows.find(IdOf(message.hwnd));
        if (found == m_windows.end())
            return 0;
        window = found->second;
        ++window->activeCalls;
    }
    LRESULT result = 0;
    try {
        result = window->proc(message.hwnd, message.message, message.wParam, message.lParam);
    } catch (...) {
        // A handler's exception must not unwind through the loop of another library.
        result = 0;
    }
    {
        std::lock_guard lock(m_mutex);
        --window->activeCalls;
    }
    m_idle.notify_all();
    return result;
}

void CWindowRegistry::DetachLoop(CIMessageLoop& loop) {
    std::unique_lock lock(m_mutex);
    std::vector<std::shared_ptr<Window>> detached;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (it->second->loop == &loop) {
            detached.push_back(it->second);
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& window : detached)
        WaitIdle(lock, window);
}

void CWindowRegistry::WaitIdle(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Window>& window) {
    if (window->loop->IsLoopThread())
        return;
    m_idle.wait(lock, [&window] { return window->activeCalls == 0; });
}

} // namespace QEL::Win32
