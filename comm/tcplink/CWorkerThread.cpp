#include "comm/tcplink/CWorkerThread.h"

#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/TcpMessages.h"
#include "platform/win32/WindowFunctions.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace QEL::Comm::Tcp {

namespace {

constexpr unsigned char kNew = 'a';
constexpr unsigned char kDrop = 'd';
constexpr unsigned char kExit = 'e';
// 'a', socket (4), IPv4 address (4), port (2), user data (8)
constexpr std::size_t kNewSize = 1 + 4 + 4 + 2 + 8;
// 'd', flag, client (8)
constexpr std::size_t kDropSize = 1 + 1 + 8;

void PutLE(unsigned char* at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t GetLE(const unsigned char* at, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

} // namespace

CWorkerThread::CWorkerThread(const CTcpCommParameter& p, QEL::Win32::HWND ownerWindow, TcpClientFactory f)
    : m_parameter(p), m_owner(ownerWindow), m_factory(std::move(f)) {
    if (!m_factory)
        m_factory = &CTcpClient::GetTcpClient;
}

std::shared_ptr<CWorkerThread> CWorkerThread::Create(const CTcpCommParameter& parameter,
                                                     QEL::Win32::HWND owner, TcpClientFactory factory) {
    return std::shared_ptr<CWorkerThread>(new CWorkerThread(parameter, owner, std::move(factory)));
}

CWorkerThread::~CWorkerThread() {
    Stop();
}

int CWorkerThread::Start() {
    if (m_thread.joinable())
        return 0;
    try {
        m_thread = std::thread(&CWorkerThread::Run, this);
    } catch (...) {
        return 0;
    }
    m_threadId.store(m_thread.get_id());
    std::unique_lock<std::mutex> lock(m_startMutex);
    m_started.wait(lock, [this] { return m_startDone; });
    if (!m_ready.load()) {
        lock.unlock();
        m_thread.join();
        return 0;
    }
    return 1;
}

void CWorkerThread::Stop() {
    if (!m_thread.joinable() || IsWorkerThread())
        return;
    const unsigned char command = kExit;
    PostCommand(&command, 1);
    m_thread.join();
}

int CWorkerThread::PostCommand(const unsigned char* bytes, std::size_t length) {
    std::lock_guard<std::mutex> guard(m_pairMutex);
    if (!m_pairOpen)
        return 0;
    return bufferevent_write(m_pair[1], bytes, length) == 0 ? 1 : 0;
}

int CWorkerThread::PostNewConnection(int socket, const sockaddr_in& peer,
                                     QEL::Util::CReferenceCounted* userData) {
    if (!m_ready.load())
        return 0;
    unsigned char command[kNewSize];
    command[0] = kNew;
    PutLE(command + 1, static_cast<std::uint32_t>(socket), 4);
    PutLE(command + 5, peer.sin_addr.s_addr, 4);
    PutLE(command + 9, peer.sin_port, 2);
    PutLE(command + 11, reinterpret_cast<std::uintptr_t>(userData), 8);
    m_connections.fetch_add(1);
    if (!PostCommand(command, sizeof(command))) {
        m_connections.fetch_sub(1);
        return 0;
    }
    return 1;
}

int CWorkerThread::PostDrop(CTcpClient* client, int destroy) {
    unsigned char command[kDropSize];
    command[0] = kDrop;
    command[1] = destroy != 0 ? 1 : 0;
    PutLE(command + 2, reinterpret_cast<std::uintptr_t>(client), 8);
    return PostCommand(command, sizeof(command));
}

void CWorkerThread::Post(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                         QEL::Win32::LPARAM lParam) const {
    if (m_owner != nullptr)
        QEL::Win32::PostMessage(m_owner, message, wParam, lParam);
}

void CWorkerThread::Run() {
    // Every socket write happens on this thread. One on a connection the
    // device reset fails with EPIPE and raises SIGPIPE here, whose default
    // ends the whole program: blocked, it stays with this thread and the
    // failed write closes only that link.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // The precise clock: on the coarse one (a few ms a tick) a read pause's
    // timer looks early and the loop wakes again and again until it is due.
    event_config* config = event_config_new();
    if (config != nullptr) {
        event_config_set_flag(config, EVENT_BASE_FLAG_PRECISE_TIMER);
        m_base = event_base_new_with_config(config);
        event_config_free(config);
    }
    if (m_base == nullptr)
        m_base = event_base_new();
    if (m_base != nullptr &&
        bufferevent_pair_new(m_base, BEV_OPT_THREADSAFE | BEV_OPT_DEFER_CALLBACKS, m_pair) == 0) {
        bufferevent_setcb(m_pair[0], &CWorkerThread::CommandRead, nullptr, &CWorkerThread::CommandEvent,
                          this);
        bufferevent_enable(m_pair[0], EV_READ);
        bufferevent_enable(m_pair[1], EV_WRITE);
        std::lock_guard<std::mutex> guard(m_pairMutex);
        m_pairOpen = true;
        m_ready.store(true);
    }
    {
        std::lock_guard<std::mutex> lock(m_startMutex);
        m_startDone = true;
    }
    m_started.notify_all();
    if (m_ready.load()) {
        // The pair keeps the loop alive; an idle worker blocks in the kernel's
        // wait for events instead of spinning.
        while (!m_exitFlag.load())
            event_base_loop(m_base, EVLOOP_NO_EXIT_ON_EMPTY);
    }
    m_ready.store(false);
    {
        std::lock_guard<std::mutex> guard(m_pairMutex);
        m_pairOpen = false;
        for (bufferevent*& end : m_pair) {
            if (end != nullptr)
                bufferevent_free(end);
            end = nullptr;
        }
    }
    DestroyClients();
    if (m_base != nullptr) {
        // A freed buffer with a deferred callback still queued is released by
        // that callback; let the queue run once, or the buffer outlives the base.
        event_base_loop(m_base, EVLOOP_NONBLOCK);
        event_base_free(m_base);
    }
    m_base = nullptr;
}

void CWorkerThread::CommandRead(bufferevent* end, void* self) {
    static_cast<CWorkerThread*>(self)->HandleCommands(end);
}

void CWorkerThread::CommandEvent(bufferevent* /*end*/, short /*what*/, void* self) {
    // The writing end went away: nothing more can arrive, so end the loop.
    auto* worker = static_cast<CWorkerThread*>(self);
    worker->m_exitFlag.store(true);
    event_base_loopbreak(worker->m_base);
}

void CWorkerThread::HandleCommands(bufferevent* end) {
    evbuffer* input = bufferevent_get_input(end);
    unsigned char command[32];
    while (!m_exitFlag.load()) {
        const std::size_t waiting = evbuffer_get_length(input);
        if (waiting == 0)
            return;
        evbuffer_copyout(input, command, 1);
        std::size_t size = 0;
        switch (command[0]) {
            case kNew:
                size = kNewSize;
                break;
            case kDrop:
                size = kDropSize;
                break;
            case kExit:
                size = 1;
                break;
            default:
                evbuffer_drain(input, waiting);
                return; // not ours: drop the batch
        }
        if (waiting < size)
            return; // the rest of the command arrives later
        evbuffer_remove(input, command, size);
        if (command[0] == kNew) {
            HandleNewConnection(command);
        } else if (command[0] == kDrop) {
            HandleDrop(command);
        } else {
            m_exitFlag.store(true);
            event_base_loopbreak(m_base);
        }
    }
}

void CWorkerThread::HandleNewConnection(const unsigned char* command) {
    const int socket = static_cast<int>(GetLE(command + 1, 4));
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = static_cast<std::uint32_t>(GetLE(command + 5, 4));
    peer.sin_port = static_cast<std::uint16_t>(GetLE(command + 9, 2));
    auto* userData = reinterpret_cast<QEL::Util::CReferenceCounted*>(GetLE(command + 11, 8));
    CTcpClient* client = nullptr;
    try {
        client = m_factory(this, socket, reinterpret_cast<const sockaddr*>(&peer), userData);
    } catch (...) {
        client = nullptr;
    }
    if (client == nullptr) {
        ::close(socket);
        m_connections.fetch_sub(1);
        return;
    }
    m_clients.push_back(client);
    client->OnConnected();
    Post(WM_TCP_CONNECTED, 0, reinterpret_cast<QEL::Win32::LPARAM>(client));
}

void CWorkerThread::HandleDrop(const unsigned char* command) {
    const bool destroy = command[1] != 0;
    auto* client = reinterpret_cast<CTcpClient*>(GetLE(command + 2, 8));
    const auto found = std::find(m_clients.begin(), m_clients.end(), client);
    if (found == m_clients.end()) {
        // Closed meanwhile: a last release queued behind the close still owes
        // the delete.
        if (destroy)
            delete client;
        return;
    }
    m_clients.erase(found);
    bufferevent* buffer = client->DetachBuffer();
    if (buffer != nullptr)
        bufferevent_free(buffer);
    if (destroy) {
        Post(WM_TCP_CONN_CLOSE, 0, 0);
        delete client;
    } else if (m_owner == nullptr || !QEL::Win32::PostMessage(m_owner, WM_TCP_CONN_CLOSE, 0,
                                                              reinterpret_cast<QEL::Win32::LPARAM>(client))) {
        // No owner takes the closed client to release it: it ends here, as
        // the clients left at the worker's end do.
        while (client->Release() == 0) {
        }
    }
    m_connections.fetch_sub(1);
}

void CWorkerThread::DestroyClients() {
    std::vector<CTcpClient*> left;
    left.swap(m_clients);
    for (CTcpClient* client : left) {
        bufferevent* buffer = client->DetachBuffer();
        if (buffer != nullptr)
            bufferevent_free(buffer);
        while (client->Release() == 0) {
        }
    }
    m_connections.store(0);
}

} // namespace QEL::Comm::Tcp
