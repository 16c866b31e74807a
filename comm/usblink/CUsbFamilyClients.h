#pragma once
// The USB clients of the protocol families and the echo client.
//
// VY7 (protocol 1): after the connect chain starts, the idle timer runs with
// the time-out as its period when the time-out is above 0; the first tick that
// finds the link silent for longer stops it and reports WM_USB_TIMEOUT once.
// RQ600 and RQ1000 (3, 4): the idle count restarts and a 1 s timer reports
// every tick of silence beyond the time-out. Echo (any other number): every
// received block is written back; the timer Connect started keeps running.

#include "comm/devproto/CVY7Client.h"
#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/usblink/CUsbBridge.h"

namespace QEL::Comm::Usb::VY7 {

class CVY7UsbClient : public CUsbBridge<QEL::Comm::VY7::CVY7Client> {
public:
    CVY7UsbClient(CUsbManager* manager, const CUsbCommParameter& parameter);
    ~CVY7UsbClient() override;

    void OnConnected() override;
    void OnTimer() override;
};

} // namespace QEL::Comm::Usb::VY7

namespace QEL::Comm::Usb::RQ600 {

class CRQ600UsbClient : public CUsbBridge<QEL::Comm::RQ600::CRQ600Client> {
public:
    static constexpr unsigned kTickMs = 1000;

    CRQ600UsbClient(CUsbManager* manager, const CUsbCommParameter& parameter);
    ~CRQ600UsbClient() override;

    void OnConnected() override;
};

} // namespace QEL::Comm::Usb::RQ600

namespace QEL::Comm::Usb::RQ1000 {

class CRQ1000UsbClient : public CUsbBridge<QEL::Comm::RQ1000::CRQ1000Client> {
public:
    static constexpr unsigned kTickMs = 1000;

    CRQ1000UsbClient(CUsbManager* manager, const CUsbCommParameter& parameter);
    ~CRQ1000UsbClient() override;

    void OnConnected() override;
};

} // namespace QEL::Comm::Usb::RQ1000

namespace QEL::Comm::Usb {

class CEchoUsbClient : public CUsbClient {
public:
    CEchoUsbClient(CUsbManager* manager, const CUsbCommParameter& parameter);
    ~CEchoUsbClient() override;

    void OnConnected() override {}
    void OnReceive(QEL::Util::CByteBuf& block) override;
    // Gives up one reference (no transport calls it).
    void OnClosed() override;
};

} // namespace QEL::Comm::Usb
