#pragma once
// One connected device as seen by a transport and by a protocol family.
//
// A transport delivers bytes through OnReceive on its receiving thread; the
// family client answers through Send, which the transport serialises.

#include "comm/devproto/CICommParameter.h"
#include "comm/devproto/CommTypes.h"
#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CByteBuf.h"

namespace QEL::Comm {

class DEVPROTO_EXPORT CICommClient {
public:
    CICommClient() = default;
    CICommClient(const CICommClient&) = default;
    virtual ~CICommClient();

    virtual COMM_TYPE GetCommType() = 0;
    // TCP and serial clients return 0 (their managers connect); USB opens here.
    virtual int Connect(CICommParameter* parameter) = 0;
    virtual int IsConnected() = 0;
    // The link is up.
    virtual void OnConnected() = 0;
    // A received block, readable from its reader index; valid only during the call.
    virtual void OnReceive(QEL::Util::CByteBuf& block) = 0;
    // Nonzero when the bytes were handed to the link.
    virtual int Send(const void* data, int length) = 0;
    virtual void Close() = 0;
    virtual void OnClosed() = 0;
};

} // namespace QEL::Comm
