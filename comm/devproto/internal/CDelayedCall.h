#pragma once
// Runs one pending call after a delay on a worker thread; scheduling again
// replaces the pending call. Cancel() (also the destructor) drops the pending
// call and returns only after a running call has finished.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace QEL::Comm {

class CDelayedCall {
public:
    CDelayedCall() = default;
    ~CDelayedCall();
    CDelayedCall(const CDelayedCall&) = delete;
    CDelayedCall& operator=(const CDelayedCall&) = delete;

    void Schedule(std::chrono::milliseconds delay, std::function<void()> call);
    void Cancel();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_pending;
    std::chrono::steady_clock::time_point m_due;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace QEL::Comm
