#pragma once
// Joins a protocol family client X (CVY7Client and so on) to a USB client in
// one object: transport operations asked on X's face go to CUsbClient, and
// protocol events arriving on the transport face go to X.

#include "comm/usblink/CUsbClient.h"

namespace QEL::Comm::Usb {

template <class X>
class CUsbBridge : public CUsbClient, public X {
public:
    COMM_TYPE GetCommType() override { return CUsbClient::GetCommType(); }
    int Connect(CICommParameter* parameter) override { return CUsbClient::Connect(parameter); }
    int IsConnected() override { return CUsbClient::IsConnected(); }
    int Send(const void* data, int length) override { return CUsbClient::Send(data, length); }
    void Close() override { CUsbClient::Close(); }
    void OnConnected() override { X::OnConnected(); }
    void OnReceive(QEL::Util::CByteBuf& block) override { X::OnReceive(block); }
    void OnClosed() override { X::OnClosed(); }

protected:
    CUsbBridge(CUsbManager* manager, const CUsbCommParameter& parameter) : CUsbClient(manager, parameter) {}
    // The read and timer threads call into X: stop them before X goes.
    ~CUsbBridge() override { Shutdown(); }
};

} // namespace QEL::Comm::Usb
