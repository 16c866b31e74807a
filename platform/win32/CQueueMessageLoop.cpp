/*
 * Queues sent messages, posted messages and timers for one owning thread, which drains them
 * through the pump functions or GetMessage. Producers change the queues under m_mutex, release it,
 * then notify m_changed for a thread sleeping in this class and call the wake handler for an outer
 * event loop. TakeReady picks the next item under the lock, and handlers run after it is released,
 * so they may post, send or set timers on the same loop. WaitForReply serves only sent messages
 * while its thread waits for an answer of its own.
 */
#include "platform/win32/CQueueMessageLoop.h"

#include "platform/win32/WindowFunctions.h"
#include "platform/win32/internal/PostBatchState.h"

#include <algorithm>
#include <vector>

namespace QEL::Win32 {

CQueueMessageLoop::CQueueMessageLoop() : m_owner(std::this_thread::get_id()) {}

CQueueMessageLoop::~CQueueMessageLoop() {
    DetachMessageLoop(*this);
    std::deque<std::shared_ptr<CSentMessage>> abandoned;
    {
        // Closing and emptying happen in one locked step: a concurrent Send either lands in this
        // swap and is answered with 0, or is refused, so no sender is left waiting.
        std::lock_guard lock(m_mutex);
        m_closed = true;
        abandoned.swap(m_sent);
    }
    for (const auto& sent : abandoned)
        sent->Complete(0);
}

void CQueueMessageLoop::AttachToCurrentThread() {
    std::lock_guard lock(m_mutex);
    m_owner = std::this_thread::get_id();
}

bool CQueueMessageLoop::IsLoopThread() const {
    std::lock_guard lock(m_mutex);
    return m_owner == std::this_thread::get_id();
}

bool CQueueMessageLoop::Post(const MSG& message) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_posted.push_back(message);
    }
    if (PostBatch::DeferWake())
        return true;
    m_changed.notify_all();
    // Called with m_mutex free, because Wake locks that same non-recursive mutex.
    Wake();
    return true;
}

void CQueueMessageLoop::WakeAfterBatch() {
    m_changed.notify_all();
    Wake();
}

bool CQueueMessageLoop::Send(const std::shared_ptr<CSentMessage>& sent) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_sent.push_back(sent);
    }
    // The sender is about to block for the answer, so this wake-up is not held back by a post
    // batch as in Post.
    m_changed.notify_all();
    Wake();
    return true;
}

// Two threads that send to each other do not deadlock, because each runs the other's handler
// inside its own wait. Posted messages and timers stay queued meanwhile.
LRESULT CQueueMessageLoop::WaitForReply(const std::shared_ptr<CSentMessage>& sent) {
    // The hook takes the loop's lock so its wake-up cannot slip in between the
    // check below and the wait.
    sent->SetCompletionHook([this] {
        { std::lock_guard lock(m_mutex); }
        m_changed.notify_all();
    });
    std::unique_lock lock(m_mutex);
    // IsDone takes the message's mutex while m_mutex is held. The reverse order does not occur,
    // since CSentMessage runs the hook only after releasing its own mutex.
    while (!sent->IsDone()) {
        if (m_sent.empty()) {
            m_changed.wait(lock, [this, &sent] { return sent->IsDone() || !m_sent.empty(); });
            continue;
        }
        auto incoming = std::move(m_sent.front());
        m_sent.pop_front();
        // The handler may post or send to this loop, which needs the lock; the loop condition and
        // the queue are looked at again after relocking.
        lock.unlock();
        incoming->Complete(DispatchMessage(incoming->Message()));
        lock.lock();
    }
    lock.unlock();
    return sent->Wait();
}

bool CQueueMessageLoop::SetTimer(HWND hwnd, UINT_PTR id, std::chrono::milliseconds period) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        // Setting a running timer again replaces its period and restarts the countdown: 100 ms set
        // at 0 and again at 60 first fires at 160.
        m_timers[{hwnd, id}] = Timer{period, Clock::now() + period};
    }
    m_changed.notify_all();
    Wake();
    return true;
}

bool CQueueMessageLoop::KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(m_mutex);
    // TakeReady makes ticks on demand and does not store them in m_posted, so erasing the entry
    // leaves no stale tick queued.
    return m_timers.erase({hwnd, id}) != 0;
}

void CQueueMessageLoop::DiscardWindow(HWND hwnd) {
    // Collected under the lock and completed after it, because a completion hook may lock the
    // mutex of a loop waiting in WaitForReply.
    std::vector<std::shared_ptr<CSentMessage>> abandoned;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
        std::erase_if(m_timers, [hwnd](const auto& entry) { return entry.first.first == hwnd; });
        for (auto it = m_sent.begin(); it != m_sent.end();) {
            if ((*it)->Message().hwnd == hwnd) {
                abandoned.push_back(*it);
                it = m_sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& sent : abandoned)
        sent->Complete(0);
}

// On true, a non-null `sent` means a sent message was taken, otherwise `message` holds the item;
// callers therefore pass `sent` in empty.
bool CQueueMessageLoop::TakeReady(std::shared_ptr<CSentMessage>& sent, MSG& message,
                                  bool withThreadMessages) {
    if (!m_sent.empty()) {
        sent = std::move(m_sent.front());
        m_sent.pop_front();
        return true;
    }
    // Thread messages have no window to go to; a pump that is not GetMessage drops them.
    while (!m_posted.empty()) {
        message = m_posted.front();
        m_posted.pop_front();
        if (message.hwnd != nullptr || withThreadMessages)
            return true;
    }
    const auto now = Clock::now();
    auto earliest = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.due <= now && (earliest == m_timers.end() || it->second.due < earliest->second.due))
            earliest = it;
    }
    if (earliest == m_timers.end())
        return false;
    Timer& timer = earliest->second;
    // Counting from the old due time avoids drift: period 10, due at 100 and taken at 103 gives
    // 110. Taken at 137, 110 has passed too, so the next tick is at 147.
    timer.due += timer.period;
    if (timer.due <= now)
        timer.due = now + timer.period; // a late loop gets one tick, not a burst
    message = MSG{earliest->first.first, WM_TIMER, earliest->first.second, 0};
    return true;
}

bool CQueueMessageLoop::PumpOne() {
    if (!IsLoopThread())
        return false;
    std::shared_ptr<CSentMessage> sent;
    MSG message;
    {
        std::lock_guard lock(m_mutex);
        if (!TakeReady(sent, message, false))
            return false;
    }
    if (sent)
        sent->Complete(DispatchMessage(sent->Message()));
    else
        DispatchMessage(message);
    return true;
}

std::size_t CQueueMessageLoop::PumpAll() {
    std::size_t count = 0;
    // Messages that handlers post during this loop are dispatched and counted in the same call.
    while (PumpOne())
        ++count;
    return count;
}

std::size_t CQueueMessageLoop::PumpFor(std::chrono::milliseconds duration) {
    if (!IsLoopThread())
        return 0;
    const auto deadline = Clock::now() + duration;
    std::size_t count = 0;
    while (true) {
        count += PumpAll();
        // Something may arrive between PumpAll and this lock; the wait below checks its condition
        // before sleeping, so it is not missed.
        std::unique_lock lock(m_mutex);
        auto wakeAt = deadline;
        if (const auto due = NextTimerDueLocked())
            wakeAt = std::min(wakeAt, *due);
        m_changed.wait_until(lock, wakeAt, [this] { return !m_sent.empty() || !m_posted.empty(); });
        if (Clock::now() >= deadline && m_sent.empty() && m_posted.empty())
            break;
    }
    // Takes timers that came due at the deadline and messages that arrived after the last check.
    return count + PumpAll();
}

bool CQueueMessageLoop::GetMessage(MSG& message, std::chrono::milliseconds timeout) {
    if (!IsLoopThread())
        return false;
    const auto deadline = Clock::now() + timeout;
    while (true) {
        std::shared_ptr<CSentMessage> sent;
        {
            std::unique_lock lock(m_mutex);
            // Checked before the queues, so once quitting, messages still queued are not handed
            // out.
            if (m_quitting)
                return false;
            // Tried before the deadline is checked, so a time-out of 0 still returns a message
            // that is already waiting.
            if (TakeReady(sent, message, true)) {
                if (!sent)
                    return true;
            } else {
                if (Clock::now() >= deadline)
                    return false;
                auto wakeAt = deadline;
                if (const auto due = NextTimerDueLocked())
                    wakeAt = std::min(wakeAt, *due);
                m_changed.wait_until(lock, wakeAt,
                                     [this] { return m_quitting || !m_sent.empty() || !m_posted.empty(); });
                continue;
            }
        }
        // Answered here and not given to the caller; the search then goes on with the same
        // deadline.
        sent->Complete(DispatchMessage(sent->Message()));
    }
}

void CQueueMessageLoop::PostQuitMessage() {
    {
        std::lock_guard lock(m_mutex);
        m_quitting = true;
    }
    m_changed.notify_all();
    Wake();
}

bool CQueueMessageLoop::IsQuitting() const {
    std::lock_guard lock(m_mutex);
    return m_quitting;
}

void CQueueMessageLoop::SetWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

std::optional<CQueueMessageLoop::Clock::time_point> CQueueMessageLoop::NextTimerDue() const {
    std::lock_guard lock(m_mutex);
    return NextTimerDueLocked();
}

std::optional<CQueueMessageLoop::Clock::time_point> CQueueMessageLoop::NextTimerDueLocked() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& [key, timer] : m_timers) {
        if (!earliest || timer.due < *earliest)
            earliest = timer.due;
    }
    return earliest;
}

void CQueueMessageLoop::Wake() {
    // Copied under the lock and called outside it, so the handler can be replaced at the same
    // time; a handler just replaced may still run once.
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        wake = m_wake;
    }
    if (wake)
        wake();
}

} // namespace QEL::Win32
