#pragma once
// The client of a protocol number without a family: writes every received
// block back; no idle timer runs.

#include "comm/seriallink/CSerialClient.h"

namespace QEL::Comm::Serial {

class CEchoSerialClient : public CSerialClient {
public:
    CEchoSerialClient(CSerialManager* manager, const CSerialCommParameter& parameter);
    ~CEchoSerialClient() override;

    void OnConnected() override {}
    void OnReceive(QEL::Util::CByteBuf& block) override;
    // Gives up one reference (no transport calls it).
    void OnClosed() override;
};

} // namespace QEL::Comm::Serial
