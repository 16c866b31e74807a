#include "platform/win32/CPostBatch.h"

#include "platform/win32/internal/CWindowRegistry.h"
#include "platform/win32/internal/PostBatchState.h"

#include <utility>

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
    std::vector<HWND> windows;
    windows.swap(state.windows);
    CWindowRegistry::Instance().WakeAfterBatch(windows);
    // Keep the capacity for the thread's next batch.
    windows.clear();
    state.windows.swap(windows);
}

} // namespace QEL::Win32
