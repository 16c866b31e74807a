/*
 * Runs the bridge's connect step for a new ventilator link, then arms the timer, counting a
 * negative time-out as 0.
 */
#include "comm/tcplink/CVtltTcpClient.h"

namespace QEL::Comm::Tcp::Vtlt {

CVtltTcpClient::CVtltTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs)
    : CTcpBridge(worker, socket, peer, timeoutMs) {}

CVtltTcpClient::~CVtltTcpClient() = default;

void CVtltTcpClient::OnConnected() {
    CTcpBridge::OnConnected();
    SetTimer(static_cast<unsigned>(GetTimeout() > 0 ? GetTimeout() : 0), 10);
}

} // namespace QEL::Comm::Tcp::Vtlt
