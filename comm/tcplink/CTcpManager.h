#pragma once
// Opens TCP links described by a CTcpCommParameter and owns their clients.
//
// Server mode listens (backlog 128) and makes one client per connection;
// client mode connects once, with up to three attempts 2 s apart. Every
// manager runs an accept-or-connect thread and one worker thread for all its
// connections; results arrive as window messages (TcpMessages.h). Init and
// Exit belong to the owner's thread; Exit called from one of the manager's own
// threads (say, from a release that ends the owner's object) hands the
// teardown to another thread instead of waiting for itself.

#include "comm/devproto/CICommManager.h"
#include "comm/tcplink/CWorkerThread.h"
#include "comm/tcplink/tcplink_export.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace QEL::Comm::Tcp {

class TCPLINK_EXPORT CTcpManager : public CICommManager {
public:
    CTcpManager();
    ~CTcpManager() override;
    CTcpManager(const CTcpManager&) = delete;
    CTcpManager& operator=(const CTcpManager&) = delete;

    // 1 when the threads run (binding and connecting follow on them); 0 for a
    // null or non-TCP parameter, a second Init, a family this build does not
    // carry, or threads that could not start.
    int Init(CICommParameter* parameter) override;
    // Destroys every client without a message; the owner drops its client
    // pointers first. A second Exit does nothing.
    void Exit() override;
    // Server mode: the port listened on once the listener is up (the one the
    // system chose when the parameter asked for port 0); 0 before that, after
    // a failed bind and after Exit.
    std::uint16_t GetListenPort();

    // Replaces the client factory for the next Init (tests, and families that
    // live outside this library).
    void SetClientFactory(TcpClientFactory factory);

private:
    struct State;
    std::mutex m_mutex;
    std::unique_ptr<State> m_state;
    TcpClientFactory m_factory;
};

} // namespace QEL::Comm::Tcp
