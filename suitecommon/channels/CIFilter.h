#pragma once
// One stage of a channel's filter chain: takes a block of samples and gives
// the filtered block. Instantiated for raw samples (int) and stored samples
// (unsigned short). One thread at a time.

#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common::Filter {

template <typename In, typename Out>
class SUITECOMMON_EXPORT CIFilter {
public:
    virtual ~CIFilter() = default;
    // Filters into the caller's array; count in: input samples, out: output
    // samples. The caller's array holds as many values as the output can have.
    virtual int Filter(const In* in, Out* out, int& count) = 0;
    // Filters into the stage's own work array and returns it (valid until the
    // next call); count as above.
    virtual Out* Filter(const In* in, int& count) = 0;
};

} // namespace QEL::VY7::Common::Filter
