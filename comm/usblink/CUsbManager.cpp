/*
 * Builds a client for the parameter, connects it and hands it to the owner window by message. The
 * UsbManagerLink holds the current client under a mutex, and only a client that connected is
 * entered there. A failed client goes to the owner or is released on the spot, so it has one party
 * to release it.
 */
#include "comm/usblink/CUsbManager.h"

#include "comm/usblink/CUsbClient.h"
#include "comm/usblink/UsbMessages.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/WindowFunctions.h"

namespace QEL::Comm::Usb {

CUsbManager::CUsbManager() : m_link(std::make_shared<UsbManagerLink>()) {}

CUsbManager::~CUsbManager() = default;

// An empty function brings back the default, CUsbClient::GetUsbClient.
void CUsbManager::SetClientFactory(UsbClientFactory f) {
    m_factory = std::move(f);
}

CUsbClient* CUsbManager::GetCurrentClient() {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    return m_link->current;
}

int CUsbManager::Init(CICommParameter* parameter) {
    // A null parameter or one of another type ends here with 0 and no message.
    auto* usb = dynamic_cast<CUsbCommParameter*>(parameter);
    if (usb == nullptr)
        return 0;
    const QEL::Win32::HWND owner = QEL::Win32::IsWindow(usb->GetWnd()) ? usb->GetWnd() : nullptr;
    const auto device = static_cast<QEL::Win32::WPARAM>(usb->GetDeviceNumber());
    CUsbClient* client = nullptr;
    try {
        client = m_factory ? m_factory(this, usb) : CUsbClient::GetUsbClient(this, usb);
    } catch (...) {
        // A factory that throws is treated like one that returns null, so the owner still gets its
        // failure message, with lParam 0.
        client = nullptr;
    }
    if (client == nullptr) {
        QEL_LOG_ERROR("USB: no client for protocol %u", static_cast<unsigned>(usb->GetProtocol()));
        if (owner != nullptr)
            QEL::Win32::PostMessage(owner, WM_USB_OPEN_FAIL, device, 0);
        return 0;
    }
    if (!client->Connect(usb)) {
        // The owner releases the client it is handed; without one nobody would.
        if (owner == nullptr || !QEL::Win32::PostMessage(owner, WM_USB_OPEN_FAIL, device,
                                                         reinterpret_cast<QEL::Win32::LPARAM>(client)))
            client->Release();
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->current = client;
    }
    if (owner != nullptr)
        QEL::Win32::PostMessage(owner, WM_USB_OPEN, 0, reinterpret_cast<QEL::Win32::LPARAM>(client));
    client->OnConnected();
    return 1;
}

void CUsbManager::Exit() {
    for (;;) {
        // GetCurrentClient drops the link's lock before it returns, so the lock is free while the
        // client is destroyed.
        CUsbClient* client = GetCurrentClient();
        if (client == nullptr)
            return;
        // The last release runs the destructor, which clears the pointer.
        while (client->Release() == 0) {
        }
    }
}

} // namespace QEL::Comm::Usb
