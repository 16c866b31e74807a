#pragma once
// A transport manager: opens the link a parameter object describes and owns
// the clients it creates.

#include "comm/devproto/CICommParameter.h"
#include "comm/devproto/devproto_export.h"

namespace QEL::Comm {

class DEVPROTO_EXPORT CICommManager {
public:
    virtual ~CICommManager();
    // Nonzero when the link was opened.
    virtual int Init(CICommParameter* parameter) = 0;
    // Closes the link and destroys the manager's clients without a message.
    virtual void Exit() = 0;
};

} // namespace QEL::Comm
