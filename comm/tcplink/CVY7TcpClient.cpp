#include "comm/tcplink/CVY7TcpClient.h"

namespace QEL::Comm::Tcp::VY7 {

CVY7TcpClient::CVY7TcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs)
    : CTcpBridge(worker, socket, peer, timeoutMs) {}

CVY7TcpClient::~CVY7TcpClient() {
    CancelPendingRetries();
}

void CVY7TcpClient::OnConnected() {
    CTcpBridge::OnConnected();
    SetTimer(static_cast<unsigned>(GetTimeout() > 0 ? GetTimeout() : 0), 10);
}

} // namespace QEL::Comm::Tcp::VY7
