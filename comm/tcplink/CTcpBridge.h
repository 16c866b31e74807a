#pragma once
// Joins a protocol family client X (CVY7Client and so on) to a TCP client in
// one object: transport operations asked on X's face go to CTcpClient, and
// protocol events arriving on the transport face go to X.

#include "comm/tcplink/CTcpClient.h"

namespace QEL::Comm::Tcp {

template <class X>
class CTcpBridge : public CTcpClient, public X {
public:
    COMM_TYPE GetCommType() override { return CTcpClient::GetCommType(); }
    int Connect(CICommParameter* parameter) override { return CTcpClient::Connect(parameter); }
    int IsConnected() override { return CTcpClient::IsConnected(); }
    int Send(const void* data, int length) override { return CTcpClient::Send(data, length); }
    void Close() override { CTcpClient::Close(); }
    void OnConnected() override { X::OnConnected(); }
    void OnReceive(QEL::Util::CByteBuf& block) override { X::OnReceive(block); }
    void OnClosed() override { X::OnClosed(); }

protected:
    CTcpBridge(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs)
        : CTcpClient(worker, socket, peer, timeoutMs) {}
};

} // namespace QEL::Comm::Tcp
