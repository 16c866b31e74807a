#pragma once
// What a CUsbManager opens: the device number (an index among the devices
// the driver counts), its baud rate, the owner window, the protocol family
// and the idle time-out in ms. A new object is all zeros.

#include "comm/devproto/CICommParameter.h"
#include "comm/usblink/usblink_export.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

namespace QEL::Comm::Usb {

class USBLINK_EXPORT CUsbCommParameter : public CICommParameter {
public:
    CUsbCommParameter();
    CUsbCommParameter(const CUsbCommParameter&) = default;
    CUsbCommParameter& operator=(const CUsbCommParameter&) = default;
    ~CUsbCommParameter() override;

    void SetDeviceNumber(unsigned long value) { m_deviceNumber = static_cast<std::uint32_t>(value); }
    std::uint32_t GetDeviceNumber() const { return m_deviceNumber; }
    void SetBaudRate(unsigned long value) { m_baudRate = static_cast<std::uint32_t>(value); }
    std::uint32_t GetBaudRate() const { return m_baudRate; }
    void SetWnd(QEL::Win32::HWND hwnd) { m_wnd = hwnd; }
    QEL::Win32::HWND GetWnd() const { return m_wnd; }
    void SetProtocol(unsigned short value) { m_protocol = value; }
    unsigned short GetProtocol() const { return m_protocol; }
    void SetTimeout(int value) { m_timeout = value; }
    int GetTimeout() const { return m_timeout; }

private:
    std::uint32_t m_deviceNumber = 0;
    std::uint32_t m_baudRate = 0;
    QEL::Win32::HWND m_wnd = nullptr;
    unsigned short m_protocol = 0;
    int m_timeout = 0;
};

} // namespace QEL::Comm::Usb
