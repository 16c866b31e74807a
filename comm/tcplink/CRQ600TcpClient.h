#pragma once
// An RQ600 recorder over TCP (protocol 3): the RQ600 client joined to a TCP
// client. OnConnected starts the client's chain, then arms the read time-out.

#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/tcplink/CTcpBridge.h"
#include "comm/tcplink/tcplink_export.h"

namespace QEL::Comm::Tcp::RQ600 {

class TCPLINK_EXPORT CRQ600TcpClient : public CTcpBridge<QEL::Comm::RQ600::CRQ600Client> {
public:
    CRQ600TcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs);
    ~CRQ600TcpClient() override;

    void OnConnected() override;
};

} // namespace QEL::Comm::Tcp::RQ600
