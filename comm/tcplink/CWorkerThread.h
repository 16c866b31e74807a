#pragma once
// The thread that runs the event loop of every connection of one CTcpManager.
//
// Other threads reach it only through one-letter commands on a thread-safe
// bufferevent pair: 'a' new connection (socket, peer, user data), 'd' drop a
// connection (flag 1: destroy the client too), 'e' end the loop. The worker's
// lock (CCriticalSectionLock) guards every client's pointer to its socket
// buffer: a sender holds it while writing, the worker while detaching a buffer
// it is about to free.

#include "comm/tcplink/CTcpCommParameter.h"
#include "comm/tcplink/tcplink_export.h"
#include "foundation/utility/CCriticalSectionLock.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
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

class TCPLINK_EXPORT CWorkerThread : public QEL::Util::CCriticalSectionLock {
public:
    CWorkerThread(const CTcpCommParameter& parameter, QEL::Win32::HWND owner, TcpClientFactory factory);
    ~CWorkerThread() override;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the thread and waits until its loop is set up; 1 when it runs.
    int Start();
    // Ends the loop, destroys every client without a message, joins. Not from
    // the worker thread itself.
    void Stop();

    int IsReady() const { return ready.load() ? 1 : 0; }
    bool IsWorkerThread() const { return threadId.load() == std::this_thread::get_id(); }
    std::thread::id GetThreadId() const { return threadId.load(); }

    // Any thread; 0 when the command could not be queued.
    int PostNewConnection(int socket, const sockaddr_in& peer, QEL::Util::CReferenceCounted* userData);
    int PostDrop(CTcpClient* client, int destroy);

    event_base* GetBase() const { return base; }
    const CTcpCommParameter& GetParameter() const { return parameter; }
    QEL::Win32::HWND GetOwner() const { return owner; }
    long GetConnectionCount() const { return connections.load(); }

private:
    void Run();
    int PostCommand(const unsigned char* bytes, std::size_t length);
    static void CommandRead(bufferevent* end, void* self);
    static void CommandEvent(bufferevent* end, short what, void* self);
    void HandleCommands(bufferevent* end);
    void HandleNewConnection(const unsigned char* command);
    void HandleDrop(const unsigned char* command);
    void DestroyClients();
    void Post(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam) const;

    const CTcpCommParameter parameter;
    const QEL::Win32::HWND owner;
    TcpClientFactory factory;
    event_base* base = nullptr;
    bufferevent* pair[2] = {nullptr, nullptr};
    std::mutex pairMutex; // writers against the pair being freed
    bool pairOpen = false;
    std::thread thread;
    std::atomic<std::thread::id> threadId{};
    std::atomic<long> connections{0};
    std::atomic<bool> ready{false};
    std::atomic<bool> exitFlag{false};
    std::mutex startMutex;
    std::condition_variable started;
    bool startDone = false;
    std::vector<CTcpClient*> clients; // worker thread only
};

} // namespace QEL::Comm::Tcp
