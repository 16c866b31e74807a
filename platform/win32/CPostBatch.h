#pragma once
// Holds back the wake-ups of the messages this thread posts while it lives.
//
// A reader that parses a burst of input into many messages posts each one at
// once, so nothing is reordered or delayed in the queue; but the loops they go
// to are woken only once, when the outermost batch of the thread ends. A loop
// thread that pumps anyway (a sent message, a timer, a time-out) still sees
// the messages already queued. Batches nest; only the outermost one wakes.
// Keep a batch short: its loops sleep until it ends.

#include "platform/win32/win32_export.h"

namespace QEL::Win32 {

class WIN32_EXPORT CPostBatch {
public:
    CPostBatch();
    ~CPostBatch();
    CPostBatch(const CPostBatch&) = delete;
    CPostBatch& operator=(const CPostBatch&) = delete;
};

} // namespace QEL::Win32
