#pragma once
// Opens one USB link described by a CUsbCommParameter and reports it to the
// owner window (UsbMessages.h). Init and Exit belong to the owner's thread.

#include "comm/devproto/CICommManager.h"
#include "comm/usblink/CUsbCommParameter.h"
#include "comm/usblink/usblink_export.h"

#include <functional>
#include <memory>
#include <mutex>

namespace QEL::Comm::Usb {

class CUsbClient;
class CUsbManager;

// Makes the client for a parameter; null when it cannot.
using UsbClientFactory = std::function<CUsbClient*(CUsbManager*, CUsbCommParameter*)>;

// Shared by the manager and its clients, so a client that outlives the
// manager can still clear the current-client pointer safely.
struct UsbManagerLink {
    std::mutex mutex;
    CUsbClient* current = nullptr;
};

class USBLINK_EXPORT CUsbManager : public CICommManager {
public:
    CUsbManager();
    // Leaves the current client alone (its owner releases it).
    ~CUsbManager() override;
    CUsbManager(const CUsbManager&) = delete;
    CUsbManager& operator=(const CUsbManager&) = delete;

    // 1 when the device is open (WM_USB_OPEN, then the client's OnConnected
    // on this thread). 0 with one WM_USB_OPEN_FAIL (wParam the device number,
    // lParam the client for the owner to release) otherwise; a failed client
    // that no valid owner window can take is released here.
    int Init(CICommParameter* parameter) override;
    // Destroys the current client whatever its reference count.
    void Exit() override;

    CUsbClient* GetCurrentClient();
    void SetClientFactory(UsbClientFactory factory);
    const std::shared_ptr<UsbManagerLink>& GetLink() const { return m_link; }

private:
    std::shared_ptr<UsbManagerLink> m_link;
    UsbClientFactory m_factory;
};

} // namespace QEL::Comm::Usb
