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
    const std::string& GetName() const { return name; }
    void SetBaudRate(unsigned long value) { baudRate = static_cast<std::uint32_t>(value); }
    unsigned long GetBaudRate() const { return baudRate; }
    void SetParity(unsigned char value) { parity = value; }
    unsigned char GetParity() const { return parity; }
    void SetByteSize(unsigned char value) { byteSize = value; }
    unsigned char GetByteSize() const { return byteSize; }
    void SetStopBits(unsigned char value) { stopBits = value; }
    unsigned char GetStopBits() const { return stopBits; }
    void SetWnd(QEL::Win32::HWND hwnd) { window = hwnd; }
    QEL::Win32::HWND GetWnd() const { return window; }
    void SetProtocol(unsigned short value) { protocol = value; }
    unsigned short GetProtocol() const { return protocol; }
    // Milliseconds of silence after which the link is reported as timed out.
    void SetTimeout(int milliseconds) { timeout = milliseconds; }
    int GetTimeout() const { return timeout; }

private:
    std::string name;
    std::uint32_t baudRate = 0;
    std::uint8_t parity = 0;
    std::uint8_t byteSize = 0;
    std::uint8_t stopBits = 0;
    QEL::Win32::HWND window = nullptr;
    std::uint16_t protocol = 0;
    int timeout = 0;
};

} // namespace QEL::Comm::Serial
