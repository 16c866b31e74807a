#pragma once
// What a CSerialManager opens: a serial device with its line settings, the
// owner window and the protocol family. Parity and stop bits are Win32 codes
// (parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits 0 one, 2 two).

#include "comm/devproto/CICommParameter.h"
#include "comm/seriallink/seriallink_export.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>

namespace QEL::Comm::Serial {

class SERIALLINK_EXPORT CSerialCommParameter : public CICommParameter {
public:
    static constexpr std::size_t kMaxNameLength = 255;

    CSerialCommParameter();
    CSerialCommParameter(const CSerialCommParameter&) = default;
    CSerialCommParameter& operator=(const CSerialCommParameter&) = default;
    ~CSerialCommParameter() override;

    // The device path (UTF-8), cut to 255 bytes.
    void SetName(const std::string& device);
    // COM port n is /dev/ttyS(n-1); port 0 gives an empty name.
    void SetName(unsigned short port);
    const std::string& GetName() const { return m_name; }
    void SetBaudRate(unsigned long value) { m_baudRate = static_cast<std::uint32_t>(value); }
    unsigned long GetBaudRate() const { return m_baudRate; }
    void SetParity(unsigned char value) { m_parity = value; }
    unsigned char GetParity() const { return m_parity; }
    void SetByteSize(unsigned char value) { m_byteSize = value; }
    unsigned char GetByteSize() const { return m_byteSize; }
    void SetStopBits(unsigned char value) { m_stopBits = value; }
    unsigned char GetStopBits() const { return m_stopBits; }
    void SetWnd(QEL::Win32::HWND hwnd) { m_window = hwnd; }
    QEL::Win32::HWND GetWnd() const { return m_window; }
    void SetProtocol(unsigned short value) { m_protocol = value; }
    unsigned short GetProtocol() const { return m_protocol; }
    // Milliseconds of silence after which the link is reported as timed out.
    void SetTimeout(int milliseconds) { m_timeout = milliseconds; }
    int GetTimeout() const { return m_timeout; }

private:
    std::string m_name;
    std::uint32_t m_baudRate = 0;
    std::uint8_t m_parity = 0;
    std::uint8_t m_byteSize = 0;
    std::uint8_t m_stopBits = 0;
    QEL::Win32::HWND m_window = nullptr;
    std::uint16_t m_protocol = 0;
    int m_timeout = 0;
};

} // namespace QEL::Comm::Serial
