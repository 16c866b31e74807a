#pragma once
// A VY7 recorder over a serial port (protocol 1). After the connect chain
// starts, a 1 s idle timer runs when the time-out is above 0; the first tick
// that finds the link silent for longer than the time-out stops the timer and
// reports WM_SERIAL_TIMEOUT once.

#include "comm/devproto/CVY7Client.h"
#include "comm/seriallink/CSerialBridge.h"

namespace QEL::Comm::Serial::VY7 {

class CVY7SerialClient : public CSerialBridge<QEL::Comm::VY7::CVY7Client> {
public:
    static constexpr unsigned kTickMs = 1000;

    CVY7SerialClient(CSerialManager* manager, const CSerialCommParameter& parameter);
    ~CVY7SerialClient() override;

    void OnConnected() override;
    void OnTimer() override;
};

} // namespace QEL::Comm::Serial::VY7
