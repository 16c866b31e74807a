#pragma once
// An RQ600 recorder over a serial port (protocol 3). The idle timer always
// runs (1 s) and reports every tick of silence beyond the time-out; bytes
// waiting on the port are all handed on in one notification, 1024 at a time.

#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/seriallink/CSerialBridge.h"

namespace QEL::Comm::Serial::RQ600 {

class CRQ600SerialClient : public CSerialBridge<QEL::Comm::RQ600::CRQ600Client> {
public:
    static constexpr unsigned kTickMs = 1000;

    CRQ600SerialClient(CSerialManager* manager, const CSerialCommParameter& parameter);
    ~CRQ600SerialClient() override;

    void OnConnected() override;

protected:
    void OnPortData() override;
};

} // namespace QEL::Comm::Serial::RQ600
