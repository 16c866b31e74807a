/*
 * Sends the unread part of each received block straight back, and stops the port and timer in its
 * own destructor, while OnReceive can still be reached.
 */
#include "comm/seriallink/CEchoSerialClient.h"

namespace QEL::Comm::Serial {

CEchoSerialClient::CEchoSerialClient(CSerialManager* manager, const CSerialCommParameter& parameter)
    : CSerialClient(manager, parameter) {}

CEchoSerialClient::~CEchoSerialClient() {
    Shutdown();
}

void CEchoSerialClient::OnReceive(QEL::Util::CByteBuf& block) {
    Send(block.GetBuffer() + block.GetReaderIndex(), block.ReadableBytes());
}

void CEchoSerialClient::OnClosed() {
    Release();
}

} // namespace QEL::Comm::Serial
