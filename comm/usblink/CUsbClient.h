#pragma once
// One USB link: a USB bridge device (CUsbComm) joined to the transport face
// of a client.
//
// Waiting bytes are read on the read thread in pieces of at most 1024 and
// handed to OnReceive(CByteBuf&); Send writes from any thread and returns
// the real result. The idle timer (CBaseClient) runs on its own thread.
// Created with one reference by the manager; the owner window gets it with
// WM_USB_OPEN or WM_USB_OPEN_FAIL. A bridge (CUsbBridge) joins a protocol
// family; its destructor calls Shutdown() before the family goes.

#include "comm/devproto/CBaseClient.h"
#include "comm/usblink/CUsbComm.h"
#include "comm/usblink/CUsbCommParameter.h"
#include "comm/usblink/usblink_export.h"
#include "foundation/utility/CReferenceCounted.h"

#include <atomic>
#include <memory>

namespace QEL::Comm::Usb {

class CUsbManager;
struct UsbManagerLink;

class USBLINK_EXPORT CUsbClient : public CUsbComm, public CBaseClient, public QEL::Util::CReferenceCounted {
public:
    static constexpr int kReadBlock = 1024;

    ~CUsbClient() override;

    COMM_TYPE GetCommType() override { return COMM_TYPE_USB; }
    // Opens the device of the parameter, sets the driver's read and write
    // time-outs to its time-out and starts the idle timer with that period
    // (when it is above 0); 1 when open, 0 (nothing posted) when not.
    int Connect(CICommParameter* parameter) override;
    int IsConnected() override { return IsOpen(); }
    // 1 when the whole block was written; 0 when no device is open or a
    // write timed out or failed (the sent counter holds what went out).
    int Send(const void* data, int length) override;
    // Closes the device; WM_USB_CLOSE is posted only when it was open.
    void Close() override;
    // Reports silence longer than the time-out at every tick.
    void OnTimer() override;

    int GetTimeout() const { return m_timeout; }
    const CUsbCommParameter& GetParameter() const { return m_parameter; }

    // The default factory: VY7, RQ600 and RQ1000 for protocols 1, 3 and 4,
    // an echo client for numbers without a family; null for families this
    // build does not carry over USB.
    static CUsbClient* GetUsbClient(CUsbManager* manager, CUsbCommParameter* parameter);

protected:
    CUsbClient(CUsbManager* manager, const CUsbCommParameter& parameter);
    void Deallocate() override;
    void OnRead(unsigned long count) override;
    void OnEvent(unsigned type, long wParam) override;
    // Stops the timer and the device without a message; for destructors.
    void Shutdown();
    void Notify(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);

private:
    CUsbCommParameter m_parameter;
    int m_timeout = 0;
    std::shared_ptr<UsbManagerLink> m_managerLink;
    QEL::Win32::HWND m_owner = nullptr;
};

} // namespace QEL::Comm::Usb
