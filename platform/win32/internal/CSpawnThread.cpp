/*
 * Hands callables to one detached thread and returns their results to the blocked callers. The
 * thread takes requests in order, one at a time; a single mutex and condition variable serve both
 * sides.
 */
#include "platform/win32/internal/CSpawnThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace QEL::Win32 {

namespace {

struct Request {
    const std::function<pid_t()>* forkChild = nullptr;
    pid_t result = -1;
    bool done = false;
};

struct SpawnState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Request*> requests;
};

// Never destroyed and never joined: the thread must outlive every child.
SpawnState& State() {
    static SpawnState* state = [] {
        auto* s = new SpawnState;
        std::thread([s] {
            std::unique_lock lock(s->mutex);
            while (true) {
                s->changed.wait(lock, [s] { return !s->requests.empty(); });
                Request* request = s->requests.front();
                s->requests.pop_front();
                // Unlocked while the callable runs, so other callers can queue requests meanwhile.
                lock.unlock();
                const pid_t pid = (*request->forkChild)();
                lock.lock();
                request->result = pid;
                request->done = true;
                // Callers and the thread wait on the same condition variable, so notifying just
                // one could wake the wrong waiter.
                s->changed.notify_all();
            }
        }).detach();
        return s;
    }();
    return *state;
}

} // namespace

pid_t CSpawnThread::Run(const std::function<pid_t()>& forkChild) {
    SpawnState& state = State();
    Request request;
    request.forkChild = &forkChild;
    std::unique_lock lock(state.mutex);
    state.requests.push_back(&request);
    state.changed.notify_all();
    // The queue holds a pointer to this stack frame's request, so Run must not return before the
    // thread has finished with it.
    state.changed.wait(lock, [&request] { return request.done; });
    return request.result;
}

} // namespace QEL::Win32
