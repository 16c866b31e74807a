#pragma once
// A message whose sender waits for the handler's result (SendMessage from a
// thread other than the window's loop thread).
//
// The sender and the loop share it: the loop calls `Complete` once the
// handler has run, or with 0 when it drops the message; the sender blocks in
// `Wait`. It outlives either side, so a loop that goes away never leaves a
// sender waiting on freed memory.

#include "platform/win32/Win32Types.h"
#include "platform/win32/win32_export.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace QEL::Win32 {

class WIN32_EXPORT CSentMessage {
public:
    explicit CSentMessage(const MSG& message);

    const MSG& Message() const { return m_message; }

    // Hands the result to the sender; later calls are ignored.
    void Complete(LRESULT result);

    // Blocks until `Complete` was called and returns its result.
    LRESULT Wait();

    bool IsDone();

    // Called once after completion, on the completing thread (at once when
    // already complete); lets a waiting loop wake up for it.
    void SetCompletionHook(std::function<void()> hook);

private:
    const MSG m_message;
    std::mutex m_mutex;
    std::condition_variable m_completed;
    bool m_done = false;
    LRESULT m_result = 0;
    std::function<void()> m_hook;
};

} // namespace QEL::Win32
