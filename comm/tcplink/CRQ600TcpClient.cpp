#include "comm/tcplink/CRQ600TcpClient.h"

namespace QEL::Comm::Tcp::RQ600 {

CRQ600TcpClient::CRQ600TcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs)
    : CTcpBridge(worker, socket, peer, timeoutMs) {}

CRQ600TcpClient::~CRQ600TcpClient() = default;

void CRQ600TcpClient::OnConnected() {
    CTcpBridge::OnConnected();
    // The client may have closed the link already (an RQ1000 without a password).
    if (IsConnected())
        SetTimer(static_cast<unsigned>(GetTimeout() > 0 ? GetTimeout() : 0), 10);
}

} // namespace QEL::Comm::Tcp::RQ600
