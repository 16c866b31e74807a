#pragma once
// The thread that runs the event loop of every connection of one CTcpManager.
//
// Other threads reach it only through one-letter commands on a thread-safe
// bufferevent pair: 'a' new connection (socket, peer, user data), 'd' drop a
// connection (flag 1: destroy the client too), 'e' end the loop. The worker's
// lock (CCriticalSectionLock) guards every client's pointer to its socket
// buffer: a sender holds it while writing, the worker while detaching a buffer
// it is about to free.
//
// Shared: its manager and every client it made hold it, so a client released
// after the manager's Exit (its owner's last reference, handed back late)
// still finds the lock and sees the worker not ready; it then deletes itself
// and never posts to the stopped loop.

#include "comm/tcplink/CTcpCommParameter.h"
#include "comm/tcplink/tcplink_export.h"
#include "foundation/utility/CCriticalSectionLock.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct event_base;
struct bufferevent;

namespace QEL::Comm::Tcp {

class CTcpClient;

// Makes the client of a new connection; null when it did not take the socket
// (the worker then closes it). It takes over the user data reference.
using TcpClientFactory = std::function<CTcpClient*(
    class CWorkerThread* worker, int socket, const sockaddr* peer, QEL::Util::CReferenceCounted* userData)>;

class TCPLINK_EXPORT CWorkerThread : public QEL::Util::CCriticalSectionLock,
                                     public std::enable_shared_from_this<CWorkerThread> {
public:
    static std::shared_ptr<CWorkerThread> Create(const CTcpCommParameter& parameter, QEL::Win32::HWND owner,
                                                 TcpClientFactory factory);
    ~CWorkerThread() override;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the thread and waits until its loop is set up; 1 when it runs.
    int Start();
    // Ends the loop, destroys every client without a message, joins. Not from
    // the worker thread itself.
    void Stop();

    int IsReady() const { return m_ready.load() ? 1 : 0; }
    bool IsWorkerThread() const { return m_threadId.load() == std::this_thread::get_id(); }
    std::thread::id GetThreadId() const { return m_threadId.load(); }

    // Any thread; 0 when the command could not be queued.
    int PostNewConnection(int socket, const sockaddr_in& peer, QEL::Util::CReferenceCounted* userData);
    int PostDrop(CTcpClient* client, int destroy);

    event_base* GetBase() const { return m_base; }
    const CTcpCommParameter& GetParameter() const { return m_parameter; }
    QEL::Win32::HWND GetOwner() const { return m_owner; }
    long GetConnectionCount() const { return m_connections.load(); }

private:
    CWorkerThread(const CTcpCommParameter& parameter, QEL::Win32::HWND owner, TcpClientFactory factory);

    void Run();
    int PostCommand(const unsigned char* bytes, std::size_t length);
    static void CommandRead(bufferevent* end, void* self);
    static void CommandEvent(bufferevent* end, short what, void* self);
    void HandleCommands(bufferevent* end);
    void HandleNewConnection(const unsigned char* command);
    void HandleDrop(const unsigned char* command);
    void DestroyClients();
    void Post(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam) const;

    const CTcpCommParameter m_parameter;
    const QEL::Win32::HWND m_owner;
    TcpClientFactory m_factory;
    event_base* m_base = nullptr;
    bufferevent* m_pair[2] = {nullptr, nullptr};
    std::mutex m_pairMutex; // writers against the pair being freed
    bool m_pairOpen = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::atomic<long> m_connections{0};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_exitFlag{false};
    std::mutex m_startMutex;
    std::condition_variable m_started;
    bool m_startDone = false;
    std::vector<CTcpClient*> m_clients; // worker thread only
};

} // namespace QEL::Comm::Tcp
