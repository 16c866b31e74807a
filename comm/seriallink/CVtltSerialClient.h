#pragma once
// A ventilator over a serial port (protocol 2). Once the port is open a 1 s
// idle timer runs when the time-out is above 0; the first tick that finds the
// link silent for longer than the time-out stops the timer and reports
// WM_SERIAL_TIMEOUT once. The device opens the dialogue.

#include "comm/devproto/vtlt/CVtltClient.h"
#include "comm/seriallink/CSerialBridge.h"

namespace QEL::Comm::Serial::Vtlt {

class CVtltSerialClient : public CSerialBridge<QEL::Comm::Vtlt::CVtltClient> {
public:
    static constexpr unsigned kTickMs = 1000;

    CVtltSerialClient(CSerialManager* manager, const CSerialCommParameter& parameter);
    ~CVtltSerialClient() override;

    void OnConnected() override;
    void OnTimer() override;
};

} // namespace QEL::Comm::Serial::Vtlt
