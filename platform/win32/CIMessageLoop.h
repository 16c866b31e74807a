#pragma once
// A per-thread message loop that windows are bound to.
//
// The window functions (WindowFunctions.h) route every message and timer of a
// window through the loop it was created on. A loop only carries messages:
// it hands each one back to `DispatchMessage`, which finds the window's
// handler. CQueueMessageLoop is the plain implementation; a GUI program puts
// an adapter over its own event loop (e.g. a CQueueMessageLoop whose wake hook
// posts an event to the GUI thread, which then pumps it).
//
// An implementation must call `DetachMessageLoop(*this)` (WindowFunctions.h)
// first thing in its destructor, so no message reaches it while it goes away.

#include "platform/win32/CSentMessage.h"
#include "platform/win32/Win32Types.h"

#include <chrono>
#include <memory>

namespace QEL::Win32 {

class CIMessageLoop {
public:
    virtual ~CIMessageLoop() = default;

    // Whether the calling thread is the one that runs this loop.
    virtual bool IsLoopThread() const = 0;

    // Queues a message for dispatch on the loop thread; any thread. False
    // when the loop no longer takes messages.
    virtual bool Post(const MSG& message) = 0;

    // Wakes the loop thread for messages queued while the poster's batch was
    // open (CPostBatch.h). A loop that never holds back a wake-up ignores it.
    virtual void WakeAfterBatch() {}

    // Queues a message whose sender waits; any thread. The loop dispatches it
    // ahead of posted messages and completes it with the handler's result, or
    // with 0 when it drops it (window destroyed, loop gone). False when the
    // loop no longer takes messages (the caller then does not wait).
    virtual bool Send(const std::shared_ptr<CSentMessage>& sent) = 0;

    // Waits on the loop thread for the reply to a message this thread sent
    // to another loop. A loop that can should dispatch messages sent to itself
    // meanwhile, so two loop threads sending to each other do not deadlock.
    virtual LRESULT WaitForReply(const std::shared_ptr<CSentMessage>& sent) { return sent->Wait(); }

    // Starts or restarts timer `id` of `hwnd`: WM_TIMER with wParam = id every
    // `period`, dispatched on the loop thread.
    virtual bool SetTimer(HWND hwnd, UINT_PTR id, std::chrono::milliseconds period) = 0;
    virtual bool KillTimer(HWND hwnd, UINT_PTR id) = 0;

    // Drops everything pending for a window that is being destroyed: queued
    // messages, timers, and senders waiting on it (they get 0).
    virtual void DiscardWindow(HWND hwnd) = 0;
};

} // namespace QEL::Win32
