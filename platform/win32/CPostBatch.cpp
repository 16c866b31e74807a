#include "platform/win32/CPostBatch.h"

#include "platform/win32/internal/CWindowRegistry.h"
#include "platform/win32/internal/PostBatchState.h"

namespace QEL::Win32 {

PostBatch::State& PostBatch::ThisThread() {
    thread_local State state;
    return state;
}

CPostBatch::CPostBatch() {
    ++PostBatch::ThisThread().depth;
}

CPostBatch::~CPostBatch() {
    PostBatch::State& state = PostBatch::ThisThread();
    if (--state.depth > 0 || state.windows.empty())
        return;
    // The wake-ups only signal; nothing posts on this thread meanwhile.
    CWindowRegistry::Instance().WakeAfterBatch(state.windows);
    state.windows.clear();
}

} // namespace QEL::Win32
