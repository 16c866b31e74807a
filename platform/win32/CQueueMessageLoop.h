#pragma once
// A message loop that its thread pumps by hand: worker threads, tests, and
// the base of an adapter over a GUI event loop.
//
// The thread that constructs the loop owns it (AttachToCurrentThread moves
// it); only that thread pumps it, and the pump functions do nothing on any
// other thread. Messages and timers may be posted from any thread.
//
// Order of dispatch: sent messages first, then posted messages in the order
// they were queued, then due timers (a late timer fires once, not once per
// missed period).

#include "platform/win32/CIMessageLoop.h"
#include "platform/win32/win32_export.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace QEL::Win32 {

class WIN32_EXPORT CQueueMessageLoop final : public CIMessageLoop {
public:
    using Clock = std::chrono::steady_clock;

    CQueueMessageLoop();
    ~CQueueMessageLoop() override;
    CQueueMessageLoop(const CQueueMessageLoop&) = delete;
    CQueueMessageLoop& operator=(const CQueueMessageLoop&) = delete;

    void AttachToCurrentThread();

    bool IsLoopThread() const override;
    // Inside a post batch (CPostBatch.h) the message is queued at once and
    // the wake-up waits for the batch to end.
    bool Post(const MSG& message) override;
    void WakeAfterBatch() override;
    bool Send(const std::shared_ptr<CSentMessage>& sent) override;
    LRESULT WaitForReply(const std::shared_ptr<CSentMessage>& sent) override;
    bool SetTimer(HWND hwnd, UINT_PTR id, std::chrono::milliseconds period) override;
    bool KillTimer(HWND hwnd, UINT_PTR id) override;
    void DiscardWindow(HWND hwnd) override;

    // Dispatches one pending message or due timer; false when none was ready.
    bool PumpOne();
    // Dispatches until nothing is ready; returns how many were dispatched.
    std::size_t PumpAll();
    // Waits for and dispatches messages and timers for `duration`.
    std::size_t PumpFor(std::chrono::milliseconds duration);

    // Takes the next posted message or due timer without dispatching it,
    // waiting at most `timeout`; sent messages are dispatched meanwhile.
    // Messages posted with a null window (thread messages) arrive only here.
    // False on time-out or after PostQuitMessage.
    bool GetMessage(MSG& message, std::chrono::milliseconds timeout);

    // Makes GetMessage return false from now on; any thread.
    void PostQuitMessage();
    bool IsQuitting() const;

    // Called on the posting thread whenever a message is queued or a timer
    // set, so an event loop that drives this queue knows to pump it. It runs
    // while the window registry is locked: it must only signal (e.g. post an
    // event), never call the window functions.
    void SetWakeHandler(std::function<void()> wake);

    // When the earliest timer is due, if any runs.
    std::optional<Clock::time_point> NextTimerDue() const;

private:
    struct Timer {
        std::chrono::milliseconds period{};
        Clock::time_point due;
    };
    using TimerKey = std::pair<HWND, UINT_PTR>;

    // Takes the next ready item (lock held): a sent message into `sent`, or a
    // posted message / timer tick into `message`.
    bool TakeReady(std::shared_ptr<CSentMessage>& sent, MSG& message, bool withThreadMessages);
    std::optional<Clock::time_point> NextTimerDueLocked() const;
    void Wake();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_owner;
    bool m_closed = false;
    bool m_quitting = false;
    std::deque<std::shared_ptr<CSentMessage>> m_sent;
    std::deque<MSG> m_posted;
    std::map<TimerKey, Timer> m_timers;
    std::function<void()> m_wake;
};

} // namespace QEL::Win32
