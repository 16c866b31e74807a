#pragma once
// An RQ1000 recorder over TCP (protocol 4): the RQ1000 client joined to a TCP
// client. OnConnected starts the client's chain, then arms the read time-out.

#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/tcplink/CTcpBridge.h"
#include "comm/tcplink/tcplink_export.h"

namespace QEL::Comm::Tcp::RQ1000 {

class TCPLINK_EXPORT CRQ1000TcpClient : public CTcpBridge<QEL::Comm::RQ1000::CRQ1000Client> {
public:
    CRQ1000TcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs);
    ~CRQ1000TcpClient() override;

    void OnConnected() override;
};

} // namespace QEL::Comm::Tcp::RQ1000
