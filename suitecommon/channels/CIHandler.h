#pragma once
// A channel's data handler: takes the blocks of one channel in time order and
// turns them into stored and drawn samples.

#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common::Filter {

template <typename T>
class SUITECOMMON_EXPORT CIHandler {
public:
    virtual ~CIHandler() = default;
    // The display filters only, from `in` into `out`; count becomes the
    // number of values in `out`.
    virtual int Handle(const T* in, T* out, int& count) = 0;
    // The whole chain on one block. 1 when the block was taken, 0 when it gave
    // nothing yet.
    virtual int Handle(const T* in, int count) = 0;
    // The first sample of the next block belongs to `ms`.
    virtual void SetTime(int ms) = 0;
};

} // namespace QEL::VY7::Common::Filter
