#pragma once
// Lock interface of the device-communication libraries: Lock and Unlock are
// paired by the caller on the same thread.

#include "foundation/utility/utility_export.h"

namespace QEL::Util {

class UTILITY_EXPORT CISyncLock {
public:
    virtual ~CISyncLock();
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
};

} // namespace QEL::Util
