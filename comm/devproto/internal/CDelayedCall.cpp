#include "comm/devproto/internal/CDelayedCall.h"

#include <utility>

namespace QEL::Comm {

CDelayedCall::~CDelayedCall() {
    Cancel();
}

void CDelayedCall::Schedule(std::chrono::milliseconds delay, std::function<void()> call) {
    std::lock_guard<std::mutex> guard(mutex);
    if (stopping)
        return;
    pending = std::move(call);
    due = std::chrono::steady_clock::now() + delay;
    if (!worker.joinable())
        worker = std::thread([this] { Run(); });
    changed.notify_all();
}

void CDelayedCall::Cancel() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
        pending = nullptr;
    }
    changed.notify_all();
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
}

void CDelayedCall::Run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (!pending) {
            changed.wait(lock);
            continue;
        }
        if (changed.wait_until(lock, due) != std::cv_status::timeout)
            continue; // rescheduled or cancelled: look again
        if (std::chrono::steady_clock::now() < due || !pending)
            continue;
        std::function<void()> call = std::move(pending);
        pending = nullptr;
        lock.unlock();
        call();
        lock.lock();
    }
}

} // namespace QEL::Comm
