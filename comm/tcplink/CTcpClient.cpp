#include "comm/tcplink/CTcpClient.h"

#include "comm/devproto/CProtocolClientFactory.h"
#include "comm/tcplink/CTcpClientFor.h"
#include "comm/tcplink/CWorkerThread.h"
#include "comm/tcplink/TcpMessages.h"
#include "platform/win32/CPostBatch.h"
#include "platform/win32/WindowFunctions.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <new>

namespace QEL::Comm::Tcp {

CTcpClient::CTcpClient(CWorkerThread* w, int socket, const sockaddr* peerAddress, int timeoutMs)
    : m_worker(w->shared_from_this()), m_timeout(timeoutMs) {
    if (peerAddress != nullptr && peerAddress->sa_family == AF_INET)
        m_peer = *reinterpret_cast<const sockaddr_in*>(peerAddress);
    // Every protocol here is request and reply: a small write must leave at
    // once, not wait for the peer's acknowledgement of the one before.
    if (socket >= 0) {
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
    m_buffer = bufferevent_socket_new(m_worker->GetBase(), socket,
                                      BEV_OPT_CLOSE_ON_FREE | BEV_OPT_THREADSAFE | BEV_OPT_DEFER_CALLBACKS |
                                          BEV_OPT_UNLOCK_CALLBACKS);
    if (m_buffer != nullptr) {
        bufferevent_setcb(m_buffer, &CTcpClient::ReadCallback, nullptr, &CTcpClient::EventCallback, this);
        bufferevent_enable(m_buffer, EV_READ | EV_WRITE);
        m_pause = evtimer_new(m_worker->GetBase(), &CTcpClient::PaceCallback, this);
    }
    const QEL::Win32::HWND window = m_worker->GetParameter().GetWnd();
    if (QEL::Win32::IsWindow(window))
        m_owner = window;
}

CTcpClient::~CTcpClient() {
    bufferevent* left = DetachBuffer();
    if (left != nullptr)
        bufferevent_free(left);
}

int CTcpClient::Connect(CICommParameter* /*parameter*/) {
    return 0;
}

int CTcpClient::IsConnected() {
    m_worker->Lock();
    const int open = m_buffer != nullptr ? 1 : 0;
    m_worker->Unlock();
    return open;
}

int CTcpClient::GetSocket() {
    m_worker->Lock();
    const int socket = m_buffer != nullptr ? static_cast<int>(bufferevent_getfd(m_buffer)) : -1;
    m_worker->Unlock();
    return socket;
}

bufferevent* CTcpClient::DetachBuffer() {
    m_worker->Lock();
    bufferevent* taken = m_buffer;
    event* pause = m_pause;
    m_buffer = nullptr;
    m_pause = nullptr;
    m_worker->Unlock();
    // Outside the lock: freeing waits for a pause callback running on the
    // worker, which takes the lock.
    if (pause != nullptr)
        event_free(pause);
    return taken;
}

int CTcpClient::GetStreamReadPace() const {
    return m_worker->GetParameter().GetStreamReadPace();
}

int CTcpClient::Send(const void* data, int length) {
    if (data == nullptr || length <= 0)
        return 0;
    m_worker->Lock();
    int appended = 0;
    if (m_buffer != nullptr && bufferevent_write(m_buffer, data, static_cast<size_t>(length)) == 0) {
        AddSendBytes(static_cast<std::uint32_t>(length));
        appended = 1;
    }
    m_worker->Unlock();
    return appended;
}

void CTcpClient::Close() {
    KillTimer();
    if (!IsConnected())
        return;
    if (m_worker->IsReady() && m_worker->PostDrop(this, 0))
        return;
    bufferevent* left = DetachBuffer();
    if (left != nullptr)
        bufferevent_free(left);
}

void CTcpClient::Deallocate() {
    KillTimer();
    // After the manager's Exit the worker is stopped (not ready) and every
    // buffer detached: nothing reaches it, the client goes at once.
    if (IsConnected() && m_worker->IsReady() && m_worker->PostDrop(this, 1))
        return; // the worker closes, reports and deletes
    delete this;
}

int CTcpClient::SetTimer(unsigned elapseMs, unsigned /*resolutionMs*/) {
    if (elapseMs == 0)
        return 0;
    const timeval readTimeout{static_cast<time_t>(elapseMs / 1000),
                              static_cast<suseconds_t>((elapseMs % 1000) * 1000)};
    m_worker->Lock();
    const int armed =
        m_buffer != nullptr && bufferevent_set_timeouts(m_buffer, &readTimeout, nullptr) == 0 ? 1 : 0;
    m_worker->Unlock();
    return armed;
}

void CTcpClient::KillTimer() {
    m_worker->Lock();
    if (m_buffer != nullptr)
        bufferevent_set_timeouts(m_buffer, nullptr, nullptr);
    m_worker->Unlock();
}

void CTcpClient::OnTimer() {
    if (m_timeout > 0 &&
        static_cast<std::uint32_t>(GetTickCount() - GetLastTick()) > static_cast<std::uint32_t>(m_timeout))
        Notify(WM_TCP_TIMEOUT, 0, reinterpret_cast<QEL::Win32::LPARAM>(this));
}

void CTcpClient::OnRead(bufferevent* from) {
    // The frames of one read reach the owner's loop with one wake-up.
    const QEL::Win32::CPostBatch batch;
    evbuffer* input = bufferevent_get_input(from);
    std::size_t remaining = evbuffer_get_length(input);
    SetTickToNow();
    unsigned char block[kReadBlock];
    while (remaining > 0) {
        const int wanted = static_cast<int>(std::min<std::size_t>(remaining, kReadBlock));
        const int got = evbuffer_remove(input, block, static_cast<size_t>(wanted));
        if (got <= 0)
            break;
        QEL::Util::CByteBuf view(block, got);
        view.SetIndex(0, got);
        OnReceive(view);
        AddRecvBytes(static_cast<std::uint32_t>(got));
        remaining -= static_cast<std::size_t>(got);
    }
    const int pace = m_readPace.load();
    if (pace > 0)
        PauseReading(from, pace);
}

// Called on the worker, where `buffer` lives until the worker frees it.
// libevent reads at most 4 KiB at a time: while more waits in the socket (a
// fast stream, a backlog), reading goes on without a pause.
void CTcpClient::PauseReading(bufferevent* buffer, int milliseconds) {
    int waiting = 0;
    if (::ioctl(static_cast<int>(bufferevent_getfd(buffer)), FIONREAD, &waiting) == 0 && waiting > 0)
        return;
    const timeval wait{static_cast<time_t>(milliseconds / 1000),
                       static_cast<suseconds_t>((milliseconds % 1000) * 1000)};
    m_worker->Lock();
    if (m_buffer == buffer && m_pause != nullptr && bufferevent_disable(buffer, EV_READ) == 0 &&
        evtimer_add(m_pause, &wait) != 0)
        bufferevent_enable(buffer, EV_READ); // no timer: keep reading rather than stall
    m_worker->Unlock();
}

void CTcpClient::PaceCallback(int /*socket*/, short /*what*/, void* self) {
    auto* client = static_cast<CTcpClient*>(self);
    client->m_worker->Lock();
    if (client->m_buffer != nullptr)
        bufferevent_enable(client->m_buffer, EV_READ);
    client->m_worker->Unlock();
}

void CTcpClient::OnEvent(bufferevent* /*from*/, short what) {
    if ((what & BEV_EVENT_TIMEOUT) != 0) {
        // libevent stopped reading; the connection stays open until closed.
        Notify(WM_TCP_TIMEOUT, 0, reinterpret_cast<QEL::Win32::LPARAM>(this));
    } else if ((what & (BEV_EVENT_EOF | BEV_EVENT_ERROR)) != 0) {
        Close();
    }
}

void CTcpClient::ReadCallback(bufferevent* from, void* client) {
    static_cast<CTcpClient*>(client)->OnRead(from);
}

void CTcpClient::EventCallback(bufferevent* from, short what, void* client) {
    static_cast<CTcpClient*>(client)->OnEvent(from, what);
}

void CTcpClient::Notify(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam) {
    if (m_owner != nullptr)
        QEL::Win32::PostMessage(m_owner, message, wParam, lParam);
}

CTcpClient* CTcpClient::GetTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer,
                                     QEL::Util::CReferenceCounted* userData) {
    const CTcpCommParameter& parameter = worker->GetParameter();
    CTcpClient* client = CProtocolClientFactory::Create<CTcpClientFor, CTcpClient>(
        parameter.GetProtocol(), COMM_TYPE_TCP, parameter.GetWnd(), worker, socket, peer,
        parameter.GetTimeout());
    if (client != nullptr && !client->IsConnected()) {
        delete client; // no socket buffer: the socket stays the worker's to close
        client = nullptr;
    }
    // Only the file service uses the user data: its task, whose reference the
    // client takes over. Anything else gives it back here.
    auto* service = dynamic_cast<Service::CServiceTcpClient*>(client);
    auto* task = dynamic_cast<QEL::Comm::Service::CServiceTask*>(userData);
    if (service != nullptr && task != nullptr)
        service->SetTask(task);
    else if (userData != nullptr)
        userData->Release();
    return client;
}

} // namespace QEL::Comm::Tcp
