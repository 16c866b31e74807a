#include "comm/tcplink/CRQ1000TcpClient.h"

namespace QEL::Comm::Tcp::RQ1000 {

CRQ1000TcpClient::CRQ1000TcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs)
    : CTcpBridge(worker, socket, peer, timeoutMs) {}

CRQ1000TcpClient::~CRQ1000TcpClient() = default;

void CRQ1000TcpClient::OnConnected() {
    CTcpBridge::OnConnected();
    // The client may have closed the link already (an RQ1000 without a password).
    if (IsConnected())
        SetTimer(static_cast<unsigned>(GetTimeout() > 0 ? GetTimeout() : 0), 10);
}

} // namespace QEL::Comm::Tcp::RQ1000
