/*
 * Runs a callback at a steady pace on its own thread. The timer object and the thread share one
 * State through a shared_ptr, so the loop can outlive the object when a tick calls Stop and the
 * thread is detached. The mutex guards the stopping flag, while period and tick are set before the
 * thread starts.
 */
#include "comm/devproto/internal/CPeriodicTimer.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace QEL::Comm {

struct CPeriodicTimer::State {
    std::chrono::milliseconds period{};
    std::function<void()> tick;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
};

CPeriodicTimer::CPeriodicTimer(std::chrono::milliseconds period, std::function<void()> tick)
    : m_state(std::make_shared<State>()) {
    m_state->period = period < std::chrono::milliseconds(1) ? std::chrono::milliseconds(1) : period;
    m_state->tick = std::move(tick);
    m_thread = std::thread([s = m_state] { Run(s); });
}

CPeriodicTimer::~CPeriodicTimer() {
    Stop();
}

void CPeriodicTimer::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void CPeriodicTimer::Run(const std::shared_ptr<State>& state) {
    auto due = std::chrono::steady_clock::now() + state->period;
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->stopping) {
        if (state->wake.wait_until(lock, due, [&] { return state->stopping; }))
            break;
        // The lock is released during the tick, because a tick that calls Stop takes the same
        // mutex.
        lock.unlock();
        state->tick();
        lock.lock();
        // Counting from the previous due time keeps the tick's own duration from adding up as
        // drift.
        due += state->period;
        const auto now = std::chrono::steady_clock::now();
        if (due < now)
            due = now + state->period; // a late tick fires once, not once per missed period
    }
}

} // namespace QEL::Comm
