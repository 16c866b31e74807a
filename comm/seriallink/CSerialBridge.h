#pragma once
// Joins a protocol family client X (CVY7Client and so on) to a serial client
// in one object: transport operations asked on X's face go to CSerialClient,
// and protocol events arriving on the transport face go to X.

#include "comm/seriallink/CSerialClient.h"

namespace QEL::Comm::Serial {

template <class X>
class CSerialBridge : public CSerialClient, public X {
public:
    COMM_TYPE GetCommType() override { return CSerialClient::GetCommType(); }
    int Connect(CICommParameter* parameter) override { return CSerialClient::Connect(parameter); }
    int IsConnected() override { return CSerialClient::IsConnected(); }
    int Send(const void* data, int length) override { return CSerialClient::Send(data, length); }
    void Close() override { CSerialClient::Close(); }
    void OnConnected() override { X::OnConnected(); }
    void OnReceive(QEL::Util::CByteBuf& block) override { X::OnReceive(block); }
    void OnClosed() override { X::OnClosed(); }

protected:
    CSerialBridge(CSerialManager* manager, const CSerialCommParameter& parameter)
        : CSerialClient(manager, parameter) {}
    // The port and timer threads call into X: stop them before X goes.
    ~CSerialBridge() override { Shutdown(); }
};

} // namespace QEL::Comm::Serial
