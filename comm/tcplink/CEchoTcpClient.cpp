/*
 * Queues the unread part of each received block for sending back to the peer; a close gives up one
 * reference.
 */
#include "comm/tcplink/CEchoTcpClient.h"

namespace QEL::Comm::Tcp {

CEchoTcpClient::CEchoTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs)
    : CTcpClient(worker, socket, peer, timeoutMs) {}

void CEchoTcpClient::OnReceive(QEL::Util::CByteBuf& block) {
    Send(block.GetBuffer() + block.GetReaderIndex(), block.ReadableBytes());
}

void CEchoTcpClient::OnClosed() {
    Release();
}

} // namespace QEL::Comm::Tcp
