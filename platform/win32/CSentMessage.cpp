/*
 * Carries one result from the completing thread to the waiting one: the first Complete stores it
 * under the lock, wakes Wait and runs the hook.
 */
#include "platform/win32/CSentMessage.h"

namespace QEL::Win32 {

CSentMessage::CSentMessage(const MSG& message) : m_message(message) {}

void CSentMessage::Complete(LRESULT result) {
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        m_result = result;
        hook.swap(m_hook);
    }
    m_completed.notify_all();
    if (hook)
        hook();
}

bool CSentMessage::IsDone() {
    std::lock_guard lock(m_mutex);
    return m_done;
}

void CSentMessage::SetCompletionHook(std::function<void()> hook) {
    {
        std::lock_guard lock(m_mutex);
        // Complete sets m_done and takes the hook under this same lock, so a hook runs either
        // there or here, not twice.
        if (!m_done) {
            m_hook = std::move(hook);
            return;
        }
    }
    if (hook)
        hook();
}

LRESULT CSentMessage::Wait() {
    std::unique_lock lock(m_mutex);
    m_completed.wait(lock, [this] { return m_done; });
    return m_result;
}

} // namespace QEL::Win32
