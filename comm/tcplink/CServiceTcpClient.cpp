/*
 * Starts the file-service dialogue once its TCP connection is up.
 */
#include "comm/tcplink/CServiceTcpClient.h"

namespace QEL::Comm::Tcp::Service {

CServiceTcpClient::CServiceTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs)
    : CTcpBridge(worker, socket, peer, timeoutMs) {}

CServiceTcpClient::~CServiceTcpClient() = default;

void CServiceTcpClient::OnConnected() {
    // Armed first, so a close during the dialogue's start also disarms it. Zero or less arms
    // nothing.
    SetTimer(static_cast<unsigned>(GetTimeout() > 0 ? GetTimeout() : 0), 10);
    CTcpBridge::OnConnected();
}

} // namespace QEL::Comm::Tcp::Service
