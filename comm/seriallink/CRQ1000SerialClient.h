#pragma once
// An RQ1000 recorder over a serial port (protocol 4). The idle timer always
// runs (1 s) and reports every tick of silence beyond the time-out. Without
// an access password the client closes the link as soon as it is open.

#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/seriallink/CSerialBridge.h"

namespace QEL::Comm::Serial::RQ1000 {

class CRQ1000SerialClient : public CSerialBridge<QEL::Comm::RQ1000::CRQ1000Client> {
public:
    static constexpr unsigned kTickMs = 1000;

    CRQ1000SerialClient(CSerialManager* manager, const CSerialCommParameter& parameter);
    ~CRQ1000SerialClient() override;

    void OnConnected() override;
};

} // namespace QEL::Comm::Serial::RQ1000
