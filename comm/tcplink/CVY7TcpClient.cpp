/*
 * Starts the connect chain and the read time-out for a new recorder link, and switches the read
 * pace as upload commands pass through SendMessage.
 */
#include "comm/tcplink/CVY7TcpClient.h"

#include "comm/devproto/VY7Commands.h"

namespace QEL::Comm::Tcp::VY7 {

CVY7TcpClient::CVY7TcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs)
    : CTcpBridge(worker, socket, peer, timeoutMs) {}

// Retries go out through SendMessage, so they are cancelled before the base parts are destroyed.
CVY7TcpClient::~CVY7TcpClient() {
    CancelPendingRetries();
}

void CVY7TcpClient::OnConnected() {
    CTcpBridge::OnConnected();
    // Without the clamp, -1 would turn into 4294967295.
    SetTimer(static_cast<unsigned>(GetTimeout() > 0 ? GetTimeout() : 0), 10);
}

// The replies of the connect chain come at once; only the stream waits.
void CVY7TcpClient::SendMessage(QEL::Comm::VY7::CVY7Message* message) {
    // A message shorter than its header has no command to read.
    if (message != nullptr && message->ReadableBytes() >= QEL::Comm::VY7::CVY7Message::kHeaderLength) {
        const std::uint16_t command = message->GetCommand();
        if (command == QEL::Comm::VY7::kCmdStartAutoUpload)
            SetReadPace(GetStreamReadPace());
        else if (command == QEL::Comm::VY7::kCmdStopAutoUpload)
            SetReadPace(0);
    }
    CTcpBridge::SendMessage(message);
}

} // namespace QEL::Comm::Tcp::VY7
