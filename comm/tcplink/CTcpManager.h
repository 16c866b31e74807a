#pragma once
// Opens TCP links described by a CTcpCommParameter and owns their clients.
//
// Server mode listens (backlog 128) and makes one client per connection; the
// port listens when Init returns 1, so a peer that connects then is not
// refused. Client mode connects once, with up to three attempts 2 s apart. Every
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
#include <string>

namespace QEL::Comm::Tcp {

class TCPLINK_EXPORT CTcpManager : public CICommManager {
public:
    CTcpManager();
    ~CTcpManager() override;
    CTcpManager(const CTcpManager&) = delete;
    CTcpManager& operator=(const CTcpManager&) = delete;

    // 1 when the threads run: a server listens already, a client connects on
    // its thread. 0 for a null or non-TCP parameter, a second Init, a family
    // this build does not carry, threads that could not start, or a server
    // port that cannot be had (WM_TCP_BIND_FAIL is posted too); GetInitError
    // says why.
    int Init(CICommParameter* parameter) override;
    // Why the last Init returned 0, with the address and port for a port that
    // cannot be had; empty after one that succeeded.
    std::string GetInitError();
    // Destroys every client without a message; the owner drops its client
    // pointers first. A second Exit does nothing.
    void Exit() override;
    // Server mode: the port listened on (the one the system chose when the
    // parameter asked for port 0) from Init on; 0 after a failed bind and
    // after Exit.
    std::uint16_t GetListenPort();

    // Replaces the client factory for the next Init (tests, and families that
    // live outside this library).
    void SetClientFactory(TcpClientFactory factory);

private:
    struct State;
    std::mutex m_mutex;
    std::unique_ptr<State> m_state;
    TcpClientFactory m_factory;
    std::string m_error;
};

} // namespace QEL::Comm::Tcp
