/*
 * Turns the client's events into window messages by passing a fixed message id, a wParam and the
 * client pointer to the base class's Post.
 */
#pragma once
// The RQ1000 client's window messages (RQ1000Messages.h).

#include "comm/devproto/rq/CRQNotifier.h"
#include "comm/devproto/rq/RQ1000Messages.h"

namespace QEL::Comm::RQ1000 {

class DEVPROTO_EXPORT CRQ1000Notifier : public CRQNotifier {
public:
    int OnGetSN(void* client) { return Post(WM_RQ1000_GET_SN, 0, client); }
    int OnGetPatientInfo(void* client) { return Post(WM_RQ1000_GET_PATIENT_INFO, 0, client); }
    // The caller composes wParam: the block's length, with the end bit added for the last block.
    int OnGetData(void* client, unsigned wParam) { return Post(WM_RQ1000_GET_DATA, wParam, client); }
    int OnRegisterPatientInfo(void* client) { return Post(WM_RQ1000_REGISTER_PATIENT_INFO, 1, client); }
    int OnNoData(void* client) { return Post(WM_RQ1000_NO_DATA, 0, client); }
    int OnMsgCheckFail(void* client) { return Post(WM_RQ1000_MSG_CHECK_FAIL, 0, client); }
};

} // namespace QEL::Comm::RQ1000
