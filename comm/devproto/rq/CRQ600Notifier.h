/*
 * Ties each client event to its message number and wParam and posts it through the base class.
 */
#pragma once
// The RQ600 client's window messages (RQ600Messages.h).

#include "comm/devproto/rq/CRQNotifier.h"
#include "comm/devproto/rq/RQ600Messages.h"

namespace QEL::Comm::RQ600 {

// The client travels as a void pointer, so callers must pass the CIRQ600Client face; a pointer to
// another class of the object could hold a different address.
class DEVPROTO_EXPORT CRQ600Notifier : public CRQNotifier {
public:
    int OnGetFlag(void* client) { return Post(WM_RQ600_GET_FLAG, 0, client); }
    int OnGetIndex(void* client) { return Post(WM_RQ600_GET_INDEX, 0, client); }
    int OnGetDetailed(void* client, unsigned wParam) { return Post(WM_RQ600_GET_DETAILED, wParam, client); }
    int OnGetPatientInfo(void* client) { return Post(WM_RQ600_GET_PATIENT_INFO, 0, client); }
    int OnRegisterPatientInfo(void* client) { return Post(WM_RQ600_REGISTER_PATIENT_INFO, 1, client); }
    int OnMsgCheckFail(void* client) { return Post(WM_RQ600_MSG_CHECK_FAIL, 0, client); }
};

} // namespace QEL::Comm::RQ600
