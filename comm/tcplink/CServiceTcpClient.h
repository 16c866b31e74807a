#pragma once
// The file service over TCP (protocol 5, client mode): the file-service
// client joined to a TCP client. OnConnected arms the read time-out and
// starts the dialogue.

#include "comm/devproto/service/CServiceClient.h"
#include "comm/tcplink/CTcpBridge.h"
#include "comm/tcplink/tcplink_export.h"

namespace QEL::Comm::Tcp::Service {

class TCPLINK_EXPORT CServiceTcpClient : public CTcpBridge<QEL::Comm::Service::CServiceClient> {
public:
    CServiceTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs);
    ~CServiceTcpClient() override;

    void OnConnected() override;
    // The client factory hands the owner window to GetNotifier(): here the
    // service notifier, so the frame notifier keeps no window and no frame
    // failure reaches the owner.
    QEL::Comm::Service::CServiceNotifier& GetNotifier() { return GetSNotifier(); }
};

} // namespace QEL::Comm::Tcp::Service
