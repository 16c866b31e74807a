#pragma once
// A ventilator over TCP (protocol 2): the ventilator client joined to a TCP
// client. OnConnected arms the read time-out; the device opens the dialogue.

#include "comm/devproto/vtlt/CVtltClient.h"
#include "comm/tcplink/CTcpBridge.h"
#include "comm/tcplink/tcplink_export.h"

namespace QEL::Comm::Tcp::Vtlt {

class TCPLINK_EXPORT CVtltTcpClient : public CTcpBridge<QEL::Comm::Vtlt::CVtltClient> {
public:
    CVtltTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs);
    ~CVtltTcpClient() override;

    void OnConnected() override;
};

} // namespace QEL::Comm::Tcp::Vtlt
