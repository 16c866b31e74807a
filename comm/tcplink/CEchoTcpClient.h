#pragma once
// The client of a protocol number without a family: sends every received
// block back and arms no time-out.

#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/tcplink_export.h"

namespace QEL::Comm::Tcp {

class TCPLINK_EXPORT CEchoTcpClient : public CTcpClient {
public:
    CEchoTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs);

    void OnConnected() override {}
    void OnReceive(QEL::Util::CByteBuf& block) override;
    // Gives up one reference (no transport calls it).
    void OnClosed() override;
};

} // namespace QEL::Comm::Tcp
