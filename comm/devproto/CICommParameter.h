#pragma once
// Base of the transport parameter objects; a manager's Init converts it to its
// own kind with dynamic_cast.

#include "comm/devproto/devproto_export.h"

namespace QEL::Comm {

class DEVPROTO_EXPORT CICommParameter {
public:
    virtual ~CICommParameter();
};

} // namespace QEL::Comm
