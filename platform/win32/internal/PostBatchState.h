#pragma once
// The calling thread's open post batch (CPostBatch.h): which windows it posted
// to, and whether the post under way is one whose wake-up waits for the batch.

#include "platform/win32/Win32Types.h"

#include <vector>

namespace QEL::Win32::PostBatch {

struct State {
    int depth = 0;
    bool deferring = false; // set by the registry around one queueing
    std::vector<HWND> windows;
};

State& ThisThread();

// Whether the loop queueing a message now should leave its wake-up to the batch.
inline bool DeferWake() {
    return ThisThread().deferring;
}

} // namespace QEL::Win32::PostBatch
