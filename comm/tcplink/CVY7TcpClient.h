#pragma once
// A VY7 recorder over TCP (protocol 1): the VY7 client joined to a TCP client.
// OnConnected starts the connect chain, then arms the read time-out.

#include "comm/devproto/CVY7Client.h"
#include "comm/tcplink/CTcpBridge.h"
#include "comm/tcplink/tcplink_export.h"

namespace QEL::Comm::Tcp::VY7 {

class TCPLINK_EXPORT CVY7TcpClient : public CTcpBridge<QEL::Comm::VY7::CVY7Client> {
public:
    CVY7TcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs);
    ~CVY7TcpClient() override;

    void OnConnected() override;
};

} // namespace QEL::Comm::Tcp::VY7
