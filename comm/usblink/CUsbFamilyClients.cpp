/*
 * Fits each protocol family to the USB link by choosing how silence is timed once the link is up.
 * The family clients let the bridge's OnConnected run first and start their timer only if the link
 * is still connected afterwards. The echo client has no family and sends each block straight back.
 */
#include "comm/usblink/CUsbFamilyClients.h"

#include "comm/usblink/UsbMessages.h"

namespace QEL::Comm::Usb::VY7 {

CVY7UsbClient::CVY7UsbClient(CUsbManager* manager, const CUsbCommParameter& parameter)
    : CUsbBridge(manager, parameter) {}

CVY7UsbClient::~CVY7UsbClient() {
    CancelPendingRetries();
}

void CVY7UsbClient::OnConnected() {
    CUsbBridge::OnConnected();
    if (GetTimeout() > 0 && IsConnected())
        SetTimer(static_cast<unsigned>(GetTimeout()), 10);
}

void CVY7UsbClient::OnTimer() {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32.
    // Silence equal to the time-out is not yet reported.
    if (static_cast<std::uint32_t>(GetTickCount() - GetLastTick()) <=
        static_cast<std::uint32_t>(GetTimeout()))
        return;
    KillTimer();
    // The cast to CUsbClient comes first because the receiver reads lParam as that face, whose
    // address may differ from this.
    Notify(WM_USB_TIMEOUT, 0, reinterpret_cast<QEL::Win32::LPARAM>(static_cast<CUsbClient*>(this)));
}

} // namespace QEL::Comm::Usb::VY7

namespace QEL::Comm::Usb::RQ600 {

CRQ600UsbClient::CRQ600UsbClient(CUsbManager* manager, const CUsbCommParameter& parameter)
    : CUsbBridge(manager, parameter) {}

CRQ600UsbClient::~CRQ600UsbClient() = default;

void CRQ600UsbClient::OnConnected() {
    SetTickToNow();
    CUsbBridge::OnConnected();
    if (IsConnected())
        SetTimer(kTickMs, 10);
}

} // namespace QEL::Comm::Usb::RQ600

namespace QEL::Comm::Usb::RQ1000 {

CRQ1000UsbClient::CRQ1000UsbClient(CUsbManager* manager, const CUsbCommParameter& parameter)
    : CUsbBridge(manager, parameter) {}

CRQ1000UsbClient::~CRQ1000UsbClient() = default;

void CRQ1000UsbClient::OnConnected() {
    SetTickToNow();
    CUsbBridge::OnConnected();
    if (IsConnected())
        SetTimer(kTickMs, 10);
}

} // namespace QEL::Comm::Usb::RQ1000

namespace QEL::Comm::Usb {

CEchoUsbClient::CEchoUsbClient(CUsbManager* manager, const CUsbCommParameter& parameter)
    : CUsbClient(manager, parameter) {}

CEchoUsbClient::~CEchoUsbClient() {
    // Stops the read thread and timer while OnReceive can still be called on this class.
    Shutdown();
}

void CEchoUsbClient::OnReceive(QEL::Util::CByteBuf& block) {
    Send(block.GetBuffer() + block.GetReaderIndex(), block.ReadableBytes());
}

void CEchoUsbClient::OnClosed() {
    Release();
}

} // namespace QEL::Comm::Usb
