/*
 * Keeps one pending call and its due time under a mutex; a worker thread, started by the first
 * Schedule, waits for that time. Cancel is final: the stop flag is never cleared, so a later
 * Schedule does nothing.
 */
#include "comm/devproto/internal/CDelayedCall.h"

#include <utility>

namespace QEL::Comm {

CDelayedCall::~CDelayedCall() {
    Cancel();
}

void CDelayedCall::Schedule(std::chrono::milliseconds delay, std::function<void()> call) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_stopping)
        return;
    m_pending = std::move(call);
    m_due = std::chrono::steady_clock::now() + delay;
    if (!m_worker.joinable())
        m_worker = std::thread([this] { Run(); });
    m_changed.notify_all();
}

void CDelayedCall::Cancel() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
        m_pending = nullptr;
    }
    m_changed.notify_all();
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

void CDelayedCall::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (!m_pending) {
            m_changed.wait(lock);
            continue;
        }
        if (m_changed.wait_until(lock, m_due) != std::cv_status::timeout)
            continue; // rescheduled or cancelled: look again
        // Schedule may have moved the due time while the timed-out wait was retaking the lock.
        if (std::chrono::steady_clock::now() < m_due || !m_pending)
            continue;
        std::function<void()> call = std::move(m_pending);
        m_pending = nullptr;
        // Unlocked so that the call can itself Schedule the next one without deadlock.
        lock.unlock();
        call();
        lock.lock();
    }
}

} // namespace QEL::Comm
