#include "platform/win32/CSentMessage.h"

namespace QEL::Win32 {

CSentMessage::CSentMessage(const MSG& message) : message_(message) {}

void CSentMessage::Complete(LRESULT result) {
    {
        std::lock_guard lock(mutex_);
        if (done_)
            return;
        done_ = true;
        result_ = result;
    }
    completed_.notify_all();
}

LRESULT CSentMessage::Wait() {
    std::unique_lock lock(mutex_);
    completed_.wait(lock, [this] { return done_; });
    return result_;
}

} // namespace QEL::Win32
