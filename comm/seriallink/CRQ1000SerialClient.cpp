/*
 * Starts a one-second idle timer once the family's connect step has run.
 */
#include "comm/seriallink/CRQ1000SerialClient.h"

namespace QEL::Comm::Serial::RQ1000 {

CRQ1000SerialClient::CRQ1000SerialClient(CSerialManager* manager, const CSerialCommParameter& parameter)
    : CSerialBridge(manager, parameter) {}

CRQ1000SerialClient::~CRQ1000SerialClient() = default;

void CRQ1000SerialClient::OnConnected() {
    CSerialBridge::OnConnected();
    // That step may already have closed the link, and a timer set now would tick on a closed port.
    if (IsConnected())
        SetTimer(kTickMs, 10);
}

} // namespace QEL::Comm::Serial::RQ1000
