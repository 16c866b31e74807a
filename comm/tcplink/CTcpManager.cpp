/*
 * Opens TCP links as a server or a client and hands the resulting sockets to one worker thread.
 * Init builds a State, starts the worker first, then a second thread that either runs libevent's
 * accept loop or tries to connect. Both paths end in the worker's PostNewConnection, which queues
 * the socket for the worker's own loop; a failed bind or connect is posted to the owner window.
 * Exit takes the State out under the manager's lock and tears it down outside it, ending the
 * accept thread before the worker it posts to.
 */
#include "comm/tcplink/CTcpManager.h"

#include "comm/devproto/CProtocolClientFactory.h"
#include "comm/devproto/CommTypes.h"
#include "comm/devproto/service/CServiceTask.h"
#include "comm/tcplink/CTcpClientFor.h"
#include "comm/tcplink/TcpMessages.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/WindowFunctions.h"

#include <event2/event.h>
#include <event2/listener.h>
#include <event2/thread.h>
#include <event2/util.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <string>
#include <thread>

namespace QEL::Comm::Tcp {

namespace {

constexpr int kListenBacklog = 128;
constexpr int kConnectAttempts = 3;
constexpr std::chrono::milliseconds kConnectPause{2000};

// Only event bases made after this call get locks. Teardown ends the accept loop from another
// thread, so the call must come before the first event_base_new.
void UseLibeventThreads() {
    static std::once_flag once;
    std::call_once(once, [] { evthread_use_pthreads(); });
}

} // namespace

// Everything one successful Init owns. The threads use it through a raw pointer, so it may be
// destroyed only after Teardown has joined them.
struct CTcpManager::State {
    CTcpCommParameter parameter;
    QEL::Win32::HWND owner = nullptr;
    std::shared_ptr<CWorkerThread> worker; // shared with its clients
    std::thread acceptThread;
    std::atomic<std::thread::id> acceptId{};
    // One reference that is either handed to the worker or released. Whoever takes it does so with
    // exchange(nullptr), so it cannot be released twice.
    std::atomic<QEL::Util::CReferenceCounted*> userData{nullptr};
    // Guards `exiting` and the freeing of acceptBase, and pairs with `wake`.
    std::mutex mutex;
    std::condition_variable wake;
    bool exiting = false;
    event_base* acceptBase = nullptr; // set before the accept thread starts, freed by it
    evconnlistener* listener = nullptr;
    // Atomic because the accept thread resets it in FreeListener while GetListenPort may be
    // reading it under a different mutex.
    std::atomic<std::uint16_t> listenPort{0};

    void Post(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam) const {
        if (owner != nullptr)
            QEL::Win32::PostMessage(owner, message, wParam, lParam);
    }

    void ReleaseUserData() {
        if (QEL::Util::CReferenceCounted* data = userData.exchange(nullptr))
            data->Release();
    }

    bool IsOwnThread() const {
        const auto self = std::this_thread::get_id();
        return acceptId.load() == self || (worker && worker->GetThreadId() == self);
    }

    // Binds and listens on the caller's thread (libevent does both before it
    // returns), so a connection made once Init returned 1 is queued by the
    // system even before the loop runs; false with the reason in `error` when
    // the port cannot be had.
    bool Listen(std::string& error) {
        acceptBase = event_base_new();
        if (acceptBase == nullptr) {
            error = "no event loop for the listener";
            return false;
        }
        // With LEV_OPT_CLOSE_ON_FREE the listener owns its socket, so evconnlistener_free also
        // closes the port.
        listener = evconnlistener_new_bind(acceptBase, &State::Accepted, this,
                                           LEV_OPT_CLOSE_ON_FREE | LEV_OPT_REUSEABLE | LEV_OPT_CLOSE_ON_EXEC,
                                           kListenBacklog, parameter.GetSockAddr(), sizeof(sockaddr_in));
        if (listener == nullptr) {
            // Read the error before FreeListener, whose own system calls may overwrite it.
            error = evutil_socket_error_to_string(EVUTIL_SOCKET_ERROR());
            FreeListener();
            return false;
        }
        evconnlistener_set_error_cb(listener, &State::AcceptFailed);
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        // The system reports the port in network order: the bytes 0x1F 0x90 become 8080.
        if (::getsockname(evconnlistener_get_fd(listener), reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            listenPort.store(ntohs(bound.sin_port));
        return true;
    }

    // Can run twice, since the pointers are nulled. The listener goes first because its event is
    // registered with the base; the base is freed under the mutex so that Teardown never calls
    // loopexit on a freed one.
    void FreeListener() {
        if (listener != nullptr)
            evconnlistener_free(listener);
        listener = nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        if (acceptBase != nullptr)
            event_base_free(acceptBase);
        acceptBase = nullptr;
        listenPort.store(0);
    }

    // An Exit that comes before this check skips the loop; one that comes after it has already
    // scheduled a loopexit, or will, and the dispatch returns.
    void RunServer() {
        bool run = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            run = !exiting;
        }
        if (run)
            event_base_dispatch(acceptBase);
        FreeListener();
    }

    static void Accepted(evconnlistener* /*listener*/, evutil_socket_t socket, sockaddr* peer, int /*length*/,
                         void* self) {
        auto* state = static_cast<State*>(self);
        sockaddr_in from{};
        if (peer != nullptr && peer->sa_family == AF_INET)
            from = *reinterpret_cast<const sockaddr_in*>(peer);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        if (!state->parameter.IsPeerAllowed(from)) {
            QEL_LOG_WARN("TCP: refused a connection from %s:%u, not the configured peer", text,
                         static_cast<unsigned>(ntohs(from.sin_port)));
            ::close(socket);
            return;
        }
        QEL_LOG_INFO("TCP: accepted a connection from %s:%u", text,
                     static_cast<unsigned>(ntohs(from.sin_port)));
        // Once queued, the socket belongs to the worker, which closes it itself if the factory
        // makes no client. Server connections carry no user data.
        if (!state->worker->PostNewConnection(socket, from, nullptr))
            ::close(socket); // not served: do not leave the peer hanging
    }

    static void AcceptFailed(evconnlistener* listener, void* /*self*/) {
        QEL_LOG_ERROR("TCP: accept failed, the listener stops");
        // The listener cannot be freed inside its own callback, so only the loop is ended and
        // RunServer frees it afterwards. Connections already handed over go on in the worker.
        event_base_loopexit(evconnlistener_get_base(listener), nullptr);
    }

    // Sleeps for the pause between attempts; false when Exit asked to stop.
    bool Pause() {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for returns the predicate's value: false after the full pause, so the caller tries
        // again, and true as soon as `exiting` is set, even if that was before the wait.
        return !wake.wait_for(lock, kConnectPause, [this] { return exiting; });
    }

    void RunClient() {
        for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
            // A socket whose connect failed is in an unspecified state: take a fresh one.
            const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (socket < 0) {
                ReleaseUserData();
                Post(WM_TCP_ERROR, 0, 0);
                return;
            }
            if (::connect(socket, parameter.GetSockAddr(), sizeof(sockaddr_in)) == 0) {
                // The connect itself blocks, which is fine on this thread, but the worker's event
                // loop must not. Sockets from the listener already arrive nonblocking.
                evutil_make_socket_nonblocking(socket);
                sockaddr_in peer{};
                const sockaddr* target = parameter.GetSockAddr();
                peer = *reinterpret_cast<const sockaddr_in*>(target);
                // From here the reference travels with the command. If queuing fails it is still
                // ours and is released below.
                QEL::Util::CReferenceCounted* data = userData.exchange(nullptr);
                if (!worker->PostNewConnection(socket, peer, data)) {
                    ::close(socket);
                    if (data != nullptr)
                        data->Release();
                }
                return;
            }
            ::close(socket);
            // The pause follows the last attempt too: with connects refused at once, the failure
            // notice goes out after about 3 x 2 s = 6 s.
            if (!Pause()) {
                ReleaseUserData(); // Exit came: no report
                return;
            }
        }
        QEL_LOG_WARN("TCP: no connection to %s:%u after %d attempts", parameter.GetAddress().c_str(),
                     static_cast<unsigned>(parameter.GetPort()), kConnectAttempts);
        // No client exists to ask: a file-service task's case travels in the
        // notice, low half in wParam, high half in lParam.
        QEL::Win32::WPARAM low = 0;
        QEL::Win32::LPARAM high = 0;
        QEL::Util::CReferenceCounted* data = userData.exchange(nullptr);
        if (parameter.GetProtocol() == COMM_PROTOCOL_SERVICE) {
            // A null `data` makes the cast null as well, and the notice then carries 0 and 0.
            if (const auto* task = dynamic_cast<const QEL::Comm::Service::CServiceTask*>(data)) {
                // Case 0x0000000500000007 travels as low = 7 and high = 5. Read it before the
                // Release below, which may destroy the task.
                low = static_cast<QEL::Win32::WPARAM>(task->GetCaseId() & 0xFFFFFFFFu);
                high = static_cast<QEL::Win32::LPARAM>(task->GetCaseId() >> 32);
            }
        }
        if (data != nullptr)
            data->Release();
        Post(WM_TCP_CONN_FAIL, low, high);
    }

    // The order matters: the accept thread uses `worker` until it is joined, so the worker stops
    // after it. User data nobody took is released last.
    void Teardown() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            exiting = true;
            // loopexit, unlike loopbreak, also holds when the loop has not started yet.
            if (acceptBase != nullptr)
                event_base_loopexit(acceptBase, nullptr);
        }
        wake.notify_all();
        if (acceptThread.joinable())
            acceptThread.join();
        FreeListener(); // a listener whose thread never started
        if (worker)
            worker->Stop();
        worker.reset();
        ReleaseUserData();
    }
};

CTcpManager::CTcpManager() = default;

CTcpManager::~CTcpManager() {
    Exit();
}

void CTcpManager::SetClientFactory(TcpClientFactory f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_factory = std::move(f);
}

int CTcpManager::Init(CICommParameter* parameter) {
    auto* tcp = dynamic_cast<CTcpCommParameter*>(parameter);
    if (tcp == nullptr)
        return 0;
    // Asked before the manager's lock: the window registry is never entered under it.
    const QEL::Win32::HWND owner = QEL::Win32::IsWindow(tcp->GetWnd()) ? tcp->GetWnd() : nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state) {
        m_error = "already open";
        return 0;
    }
    m_error.clear();
    const std::uint16_t protocol = tcp->GetProtocol();
    // A factory set by SetClientFactory decides for itself which protocols it serves, so the check
    // covers the built-in one only.
    if (!m_factory && !CProtocolClientFactory::IsCarried<CTcpClientFor>(protocol, COMM_TYPE_TCP)) {
        m_error = "protocol " + std::to_string(protocol) + " is not available in this build";
        QEL_LOG_ERROR("TCP: %s", m_error.c_str());
        return 0;
    }
    if (tcp->IsServer() && protocol == COMM_PROTOCOL_SERVICE) {
        m_error = "the file service connects only as a client";
        QEL_LOG_ERROR("TCP: %s", m_error.c_str());
        return 0;
    }
    UseLibeventThreads();
    auto created = std::make_unique<State>();
    // The threads work from this copy, so they do not need the caller's parameter after Init
    // returns.
    created->parameter = *tcp;
    created->owner = owner;
    created->worker = CWorkerThread::Create(*tcp, created->owner, m_factory);
    // Started before listening, so that the first accepted connection already finds a worker ready
    // to take it.
    if (!created->worker->Start()) {
        m_error = "no worker thread";
        return 0;
    }
    State* s = created.get();
    if (tcp->IsServer()) {
        std::string error;
        if (!s->Listen(error)) {
            m_error = "cannot listen on " + tcp->GetAddress() + ":" + std::to_string(tcp->GetPort()) + " (" +
                      error + ")";
            QEL_LOG_ERROR("TCP: %s", m_error.c_str());
            created->Post(WM_TCP_BIND_FAIL, tcp->GetPort(), 0);
            created->Teardown();
            return 0;
        }
    }
    try {
        if (tcp->IsServer())
            s->acceptThread = std::thread([s] { s->RunServer(); });
        else {
            s->userData.store(tcp->GetUserData());
            s->acceptThread = std::thread([s] { s->RunClient(); });
        }
    } catch (...) {
        m_error = "no accept thread";
        // Init failed, so the reference stays with the caller; without this, Teardown would
        // release it.
        s->userData.store(nullptr);
        created->Teardown();
        return 0;
    }
    s->acceptId.store(s->acceptThread.get_id());
    // Stored only once both threads run, so a failed Init leaves the manager closed and it can be
    // tried again.
    m_state = std::move(created);
    return 1;
}

std::string CTcpManager::GetInitError() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

std::uint16_t CTcpManager::GetListenPort() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state ? m_state->listenPort.load() : 0;
}

// Moving the State out under the lock makes a second Exit find nothing, and the joins then run
// without holding the lock against other callers.
void CTcpManager::Exit() {
    std::unique_ptr<State> leaving;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        leaving = std::move(m_state);
    }
    if (!leaving)
        return;
    // The helper owns the State, so the manager itself may be destroyed as soon as Exit returns,
    // while the threads are still ending.
    if (leaving->IsOwnThread()) {
        // Nothing joins itself: a helper waits for this thread to return.
        std::thread([s = std::move(leaving)] { s->Teardown(); }).detach();
        return;
    }
    leaving->Teardown();
}

} // namespace QEL::Comm::Tcp
