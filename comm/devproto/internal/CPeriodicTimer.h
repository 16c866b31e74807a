#pragma once
// A periodic callback on its own thread, the stand-in for a multimedia timer.
// Stop() returns only after a running callback has finished, so no callback
// starts afterwards. Called from the callback itself it only ends the loop
// (the thread keeps what it needs alive until it returns).

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace QEL::Comm {

class CPeriodicTimer {
public:
    CPeriodicTimer(std::chrono::milliseconds period, std::function<void()> tick);
    ~CPeriodicTimer();
    CPeriodicTimer(const CPeriodicTimer&) = delete;
    CPeriodicTimer& operator=(const CPeriodicTimer&) = delete;

    void Stop();

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace QEL::Comm
