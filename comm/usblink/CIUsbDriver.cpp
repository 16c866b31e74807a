/*
 * Implements the stand-by driver that reports zero devices and fails device calls, and the
 * process-wide slot that holds the driver in use. Output arguments are set even on failure, so
 * callers never read stale counts or handles. One mutex guards reading and replacing the slot.
 */
#include "comm/usblink/CIUsbDriver.h"

#include <mutex>

namespace QEL::Comm::Usb {

CIUsbDriver::~CIUsbDriver() = default;

int CNoUsbDriver::GetNumDevices(unsigned& count) {
    count = 0;
    return kUsbSuccess;
}

int CNoUsbDriver::GetProductString(unsigned, char* buffer, unsigned) {
    // Leaves an empty, terminated text, so a caller that ignores the status still reads a valid
    // string.
    if (buffer != nullptr)
        buffer[0] = '\0';
    return kUsbDeviceNotFound;
}

int CNoUsbDriver::Open(unsigned, USB_HANDLE& handle) {
    handle = kInvalidUsbHandle;
    return kUsbDeviceNotFound;
}

int CNoUsbDriver::Close(USB_HANDLE) {
    return kUsbDeviceNotFound;
}

int CNoUsbDriver::Read(USB_HANDLE, void*, unsigned, unsigned& delivered) {
    delivered = 0;
    return kUsbDeviceNotFound;
}

int CNoUsbDriver::Write(USB_HANDLE, const void*, unsigned, unsigned& written) {
    written = 0;
    return kUsbDeviceNotFound;
}

int CNoUsbDriver::FlushBuffers(USB_HANDLE, int, int) {
    return kUsbDeviceNotFound;
}

// Time-outs are not tied to a device, so they are kept and succeed even here.
int CNoUsbDriver::SetTimeouts(unsigned readMs, unsigned writeMs) {
    m_readTimeout = readMs;
    m_writeTimeout = writeMs;
    return kUsbSuccess;
}

int CNoUsbDriver::GetTimeouts(unsigned& readMs, unsigned& writeMs) {
    readMs = m_readTimeout;
    writeMs = m_writeTimeout;
    return kUsbSuccess;
}

int CNoUsbDriver::CheckRXQueue(USB_HANDLE, unsigned& count, unsigned& queueStatus) {
    count = 0;
    queueStatus = kUsbQueueEmpty;
    return kUsbDeviceNotFound;
}

int CNoUsbDriver::SetBaudRate(USB_HANDLE, unsigned) {
    return kUsbDeviceNotFound;
}

namespace {

std::mutex driverMutex;

// Built on first use and never null; callers must hold driverMutex.
std::shared_ptr<CIUsbDriver>& Slot() {
    static std::shared_ptr<CIUsbDriver> driver = std::make_shared<CNoUsbDriver>();
    return driver;
}

} // namespace

std::shared_ptr<CIUsbDriver> CUsbDrivers::Current() {
    std::lock_guard<std::mutex> lock(driverMutex);
    // Returns a shared copy, so a driver replaced by Install lives on until its last user lets go.
    return Slot();
}

void CUsbDrivers::Install(std::shared_ptr<CIUsbDriver> driver) {
    std::lock_guard<std::mutex> lock(driverMutex);
    Slot() = driver ? std::move(driver) : std::make_shared<CNoUsbDriver>();
}

} // namespace QEL::Comm::Usb
