#pragma once
// The USB bridge driver as the USB transport uses it: the calls of the
// USBXpress-style library the design names (device count, product string,
// open, close, read, write, flush, time-outs, receive-queue status, baud
// rate), each returning a status, 0 for success. No such library exists on
// this system: the transport runs on the driver installed with
// CUsbDrivers::Install, by default CNoUsbDriver (no devices). A libusb
// backend would be another implementation.
//
// Read and write block at most for the library's time-outs; the queue poll
// does not block. Every call may come from any thread.

#include "comm/usblink/usblink_export.h"

#include <cstdint>
#include <memory>

namespace QEL::Comm::Usb {

using USB_HANDLE = std::intptr_t;
inline constexpr USB_HANDLE kInvalidUsbHandle = -1;

// Statuses the transport tells apart.
inline constexpr int kUsbSuccess = 0x00;
inline constexpr int kUsbDeviceNotFound = 0xFF;
inline constexpr int kUsbReadTimedOut = 13;
inline constexpr int kUsbWriteTimedOut = 14;
inline constexpr int kUsbIoError = 0x04;

// Receive-queue states.
inline constexpr unsigned kUsbQueueEmpty = 0;
inline constexpr unsigned kUsbQueueOverrun = 1;
inline constexpr unsigned kUsbQueueReady = 2;

class USBLINK_EXPORT CIUsbDriver {
public:
    static constexpr int kProductStringSize = 256;

    virtual ~CIUsbDriver();
    virtual int GetNumDevices(unsigned& count) = 0;
    // A NUL-terminated text of at most 256 bytes (ANSI code page) into `buffer`.
    virtual int GetProductString(unsigned index, char* buffer, unsigned option) = 0;
    virtual int Open(unsigned index, USB_HANDLE& handle) = 0;
    virtual int Close(USB_HANDLE handle) = 0;
    virtual int Read(USB_HANDLE handle, void* buffer, unsigned count, unsigned& delivered) = 0;
    virtual int Write(USB_HANDLE handle, const void* data, unsigned count, unsigned& written) = 0;
    virtual int FlushBuffers(USB_HANDLE handle, int transmit, int receive) = 0;
    // Library-wide, not per device.
    virtual int SetTimeouts(unsigned readMs, unsigned writeMs) = 0;
    virtual int GetTimeouts(unsigned& readMs, unsigned& writeMs) = 0;
    virtual int CheckRXQueue(USB_HANDLE handle, unsigned& count, unsigned& queueStatus) = 0;
    virtual int SetBaudRate(USB_HANDLE handle, unsigned baudRate) = 0;
};

// The driver of a system without a USB bridge library: no devices, every
// device call fails with kUsbDeviceNotFound.
class USBLINK_EXPORT CNoUsbDriver : public CIUsbDriver {
public:
    int GetNumDevices(unsigned& count) override;
    int GetProductString(unsigned index, char* buffer, unsigned option) override;
    int Open(unsigned index, USB_HANDLE& handle) override;
    int Close(USB_HANDLE handle) override;
    int Read(USB_HANDLE handle, void* buffer, unsigned count, unsigned& delivered) override;
    int Write(USB_HANDLE handle, const void* data, unsigned count, unsigned& written) override;
    int FlushBuffers(USB_HANDLE handle, int transmit, int receive) override;
    int SetTimeouts(unsigned readMs, unsigned writeMs) override;
    int GetTimeouts(unsigned& readMs, unsigned& writeMs) override;
    int CheckRXQueue(USB_HANDLE handle, unsigned& count, unsigned& queueStatus) override;
    int SetBaudRate(USB_HANDLE handle, unsigned baudRate) override;

private:
    unsigned m_readTimeout = 0;
    unsigned m_writeTimeout = 0;
};

// The process-wide driver; a device wrapper takes the current one when it is
// made. Install(nullptr) puts the "no devices" driver back.
class USBLINK_EXPORT CUsbDrivers {
public:
    static std::shared_ptr<CIUsbDriver> Current();
    static void Install(std::shared_ptr<CIUsbDriver> driver);
};

} // namespace QEL::Comm::Usb
