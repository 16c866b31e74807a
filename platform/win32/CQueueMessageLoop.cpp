#include "platform/win32/CQueueMessageLoop.h"

#include "platform/win32/WindowFunctions.h"

#include <algorithm>
#include <vector>

namespace QEL::Win32 {

CQueueMessageLoop::CQueueMessageLoop() : owner_(std::this_thread::get_id()) {}

CQueueMessageLoop::~CQueueMessageLoop() {
    DetachMessageLoop(*this);
    std::deque<std::shared_ptr<CSentMessage>> abandoned;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        abandoned.swap(sent_);
    }
    for (const auto& sent : abandoned)
        sent->Complete(0);
}

void CQueueMessageLoop::AttachToCurrentThread() {
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
}

bool CQueueMessageLoop::IsLoopThread() const {
    std::lock_guard lock(mutex_);
    return owner_ == std::this_thread::get_id();
}

bool CQueueMessageLoop::Post(const MSG& message) {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        posted_.push_back(message);
    }
    changed_.notify_all();
    Wake();
    return true;
}

bool CQueueMessageLoop::Send(const std::shared_ptr<CSentMessage>& sent) {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        sent_.push_back(sent);
    }
    changed_.notify_all();
    Wake();
    return true;
}

LRESULT CQueueMessageLoop::WaitForReply(const std::shared_ptr<CSentMessage>& sent) {
    // The hook takes the loop's lock so its wake-up cannot slip in between the
    // check below and the wait.
    sent->SetCompletionHook([this] {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    while (!sent->IsDone()) {
        if (sent_.empty()) {
            changed_.wait(lock, [this, &sent] { return sent->IsDone() || !sent_.empty(); });
            continue;
        }
        auto incoming = std::move(sent_.front());
        sent_.pop_front();
        lock.unlock();
        incoming->Complete(DispatchMessage(incoming->Message()));
        lock.lock();
    }
    lock.unlock();
    return sent->Wait();
}

bool CQueueMessageLoop::SetTimer(HWND hwnd, UINT_PTR id, std::chrono::milliseconds period) {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        timers_[{hwnd, id}] = Timer{period, Clock::now() + period};
    }
    changed_.notify_all();
    Wake();
    return true;
}

bool CQueueMessageLoop::KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(mutex_);
    return timers_.erase({hwnd, id}) != 0;
}

void CQueueMessageLoop::DiscardWindow(HWND hwnd) {
    std::vector<std::shared_ptr<CSentMessage>> abandoned;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(posted_, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
        std::erase_if(timers_, [hwnd](const auto& entry) { return entry.first.first == hwnd; });
        for (auto it = sent_.begin(); it != sent_.end();) {
            if ((*it)->Message().hwnd == hwnd) {
                abandoned.push_back(*it);
                it = sent_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& sent : abandoned)
        sent->Complete(0);
}

bool CQueueMessageLoop::TakeReady(std::shared_ptr<CSentMessage>& sent, MSG& message,
                                  bool withThreadMessages) {
    if (!sent_.empty()) {
        sent = std::move(sent_.front());
        sent_.pop_front();
        return true;
    }
    // Thread messages have no window to go to; a pump that is not GetMessage drops them.
    while (!posted_.empty()) {
        message = posted_.front();
        posted_.pop_front();
        if (message.hwnd != nullptr || withThreadMessages)
            return true;
    }
    const auto now = Clock::now();
    auto earliest = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due <= now && (earliest == timers_.end() || it->second.due < earliest->second.due))
            earliest = it;
    }
    if (earliest == timers_.end())
        return false;
    Timer& timer = earliest->second;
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
        std::lock_guard lock(mutex_);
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
        std::unique_lock lock(mutex_);
        auto wakeAt = deadline;
        if (const auto due = NextTimerDueLocked())
            wakeAt = std::min(wakeAt, *due);
        changed_.wait_until(lock, wakeAt, [this] { return !sent_.empty() || !posted_.empty(); });
        if (Clock::now() >= deadline && sent_.empty() && posted_.empty())
            break;
    }
    return count + PumpAll();
}

bool CQueueMessageLoop::GetMessage(MSG& message, std::chrono::milliseconds timeout) {
    if (!IsLoopThread())
        return false;
    const auto deadline = Clock::now() + timeout;
    while (true) {
        std::shared_ptr<CSentMessage> sent;
        {
            std::unique_lock lock(mutex_);
            if (quitting_)
                return false;
            if (TakeReady(sent, message, true)) {
                if (!sent)
                    return true;
            } else {
                if (Clock::now() >= deadline)
                    return false;
                auto wakeAt = deadline;
                if (const auto due = NextTimerDueLocked())
                    wakeAt = std::min(wakeAt, *due);
                changed_.wait_until(lock, wakeAt,
                                    [this] { return quitting_ || !sent_.empty() || !posted_.empty(); });
                continue;
            }
        }
        sent->Complete(DispatchMessage(sent->Message()));
    }
}

void CQueueMessageLoop::PostQuitMessage() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    Wake();
}

bool CQueueMessageLoop::IsQuitting() const {
    std::lock_guard lock(mutex_);
    return quitting_;
}

void CQueueMessageLoop::SetWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

std::optional<CQueueMessageLoop::Clock::time_point> CQueueMessageLoop::NextTimerDue() const {
    std::lock_guard lock(mutex_);
    return NextTimerDueLocked();
}

std::optional<CQueueMessageLoop::Clock::time_point> CQueueMessageLoop::NextTimerDueLocked() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& [key, timer] : timers_) {
        if (!earliest || timer.due < *earliest)
            earliest = timer.due;
    }
    return earliest;
}

void CQueueMessageLoop::Wake() {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        wake = wake_;
    }
    if (wake)
        wake();
}

} // namespace QEL::Win32
