#include "platform/win32/CSentMessage.h"

namespace QEL::Win32 {

CSentMessage::CSentMessage(const MSG& message) : message_(message) {}

void CSentMessage::Complete(LRESULT result) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        if (done_)
            return;
        done_ = true;
        result_ = result;
        hook.swap(hook_);
    }
    completed_.notify_all();
    if (hook)
        hook();
}

bool CSentMessage::IsDone() {
    std::lock_guard lock(mutex_);
    return done_;
}

void CSentMessage::SetCompletionHook(std::function<void()> hook) {
    {
        std::lock_guard lock(mutex_);
        if (!done_) {
            hook_ = std::move(hook);
            return;
        }
    }
    if (hook)
        hook();
}

LRESULT CSentMessage::Wait() {
    std::unique_lock lock(mutex_);
    completed_.wait(lock, [this] { return done_; });
    return result_;
}

} // namespace QEL::Win32
