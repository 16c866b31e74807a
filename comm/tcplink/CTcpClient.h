#pragma once
// One TCP connection of a CTcpManager: owns the connection's socket buffer,
// hands received bytes to its protocol in blocks of at most 1024 bytes, writes
// what the protocol sends and reports a read time-out. With a read pace set,
// reading pauses for that long after each read (the bytes wait in the socket),
// so a steady stream of small segments wakes the worker some tens of times a
// second instead of once a segment.
//
// Threads: callbacks, OnConnected, OnReceive and the parser they drive run on
// the manager's worker thread; Send, Close and Release may come from any
// thread. Created with one reference, which the owner window inherits through
// WM_TCP_CONNECTED and gives back after WM_TCP_CONN_CLOSE. Families are joined
// to it by CTcpBridge.

#include "comm/devproto/CBaseClient.h"
#include "comm/tcplink/tcplink_export.h"
#include "foundation/utility/CReferenceCounted.h"
#include "platform/win32/Win32Types.h"

#include <netinet/in.h>

#include <atomic>
#include <memory>

struct bufferevent;
struct event;

namespace QEL::Comm::Tcp {

class CWorkerThread;

class TCPLINK_EXPORT CTcpClient : public CBaseClient, public QEL::Util::CReferenceCounted {
public:
    static constexpr int kReadBlock = 1024;

    ~CTcpClient() override;

    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    // The manager connects; nothing to do here.
    int Connect(CICommParameter* parameter) override;
    int IsConnected() override;
    // The connection's socket (-1 once closed); for checks of its options.
    int GetSocket();
    // 1 when the bytes were queued for writing; a failed append counts nothing.
    int Send(const void* data, int length) override;
    // Asks the worker to close; WM_TCP_CONN_CLOSE follows once.
    void Close() override;
    // Arms the socket's read time-out (no timer thread runs); 1 when armed.
    int SetTimer(unsigned elapseMs, unsigned resolutionMs) override;
    void KillTimer() override;
    void OnTimer() override;
    virtual void OnRead(bufferevent* buffer);
    virtual void OnEvent(bufferevent* buffer, short what);

    int GetTimeout() const { return m_timeout; }
    // Any thread; 0 reads at once again (after a pause already begun).
    void SetReadPace(int milliseconds) { m_readPace.store(milliseconds > 0 ? milliseconds : 0); }
    int GetReadPace() const { return m_readPace.load(); }
    const sockaddr* GetAddr() const { return reinterpret_cast<const sockaddr*>(&m_peer); }

    // The default factory: VY7 for protocol 1, an echo client for numbers
    // without a family; null for families this build does not carry.
    static CTcpClient* GetTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer,
                                    QEL::Util::CReferenceCounted* userData);
    static void ReadCallback(bufferevent* buffer, void* client);
    static void EventCallback(bufferevent* buffer, short what, void* client);
    static void PaceCallback(int socket, short what, void* client);

    // For the worker: takes the socket buffer away under the worker's lock
    // (and frees the read pause's timer).
    bufferevent* DetachBuffer();

protected:
    // On the worker thread. IsConnected() is 0 afterwards when the socket
    // buffer could not be made (the socket is then not owned).
    CTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer, int timeoutMs);
    void Deallocate() override;
    // Posts to the owner window kept at construction, when there is one.
    void Notify(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);
    QEL::Win32::HWND GetOwnerWindow() const { return m_owner; }
    // The stream read pace of the manager's parameter.
    int GetStreamReadPace() const;

private:
    void PauseReading(bufferevent* buffer, int milliseconds);

    // Held, so the lock and the ready flag outlive the manager's Exit for a
    // client its owner releases later.
    std::shared_ptr<CWorkerThread> m_worker;
    bufferevent* m_buffer = nullptr; // guarded by the worker's lock
    event* m_pause = nullptr;        // guarded by the worker's lock
    std::atomic<int> m_readPace{0};
    sockaddr_in m_peer{};
    int m_timeout = 0;
    QEL::Win32::HWND m_owner = nullptr;
};

} // namespace QEL::Comm::Tcp
