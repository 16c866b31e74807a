#pragma once
// A VY7 recorder over TCP (protocol 1): the VY7 client joined to a TCP client.
// OnConnected starts the connect chain, then arms the read time-out. While the
// PC has the upload started, reads keep the manager's stream read pace.

#include "comm/devproto/CVY7Client.h"
#include "comm/tcplink/CTcpBridge.h"
#include "comm/tcplink/tcplink_export.h"

namespace QEL::Comm::Tcp::VY7 {

class TCPLINK_EXPORT CVY7TcpClient : public CTcpBridge<QEL::Comm::VY7::CVY7Client> {
public:
    CVY7TcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs);
    ~CVY7TcpClient() override;

    void OnConnected() override;
    // Every request passes here, those of the connect chain and its retries too.
    void SendMessage(QEL::Comm::VY7::CVY7Message* message) override;
};

} // namespace QEL::Comm::Tcp::VY7
