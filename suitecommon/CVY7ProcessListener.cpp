/*
 * Receives the messages of other programs on a Unix socket and hands them to a window. Start binds
 * the socket, launches a thread and registers the listener for direct delivery within the process;
 * Run accepts one connection at a time and Serve checks and answers it. Stop wakes the thread
 * through a pipe, joins it and removes the socket, and it also cleans up after a failed Start. A
 * message that fails a check is counted and logged by Drop and gets no answer, which the sender
 * sees as not handled.
 */
#include "suitecommon/CVY7ProcessListener.h"

#include "platform/log/CQelLog.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/internal/CProcessChannel.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace QEL::VY7::Common {

using internal::CProcessChannel;

namespace {

// Numbers the listeners of this process, so that two with the same window class get different
// socket names.
std::atomic<int> g_instanceCounter{0};

// A peer that stalls may not hold the listener for long.
constexpr int kReceiveTimeoutMs = 2000;

// Collects exactly `bytes` bytes, since a stream may deliver them in pieces. False when the peer
// closes early, the receive time-out passes or another error occurs; data may then be partly
// filled.
bool ReadAll(int fd, unsigned char* data, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::recv(fd, data + done, bytes - done, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

// Opens nothing yet; the instance can be reached only after Start.
CVY7ProcessListener::CVY7ProcessListener(const std::string& windowClass, QEL::Win32::HWND target)
    : m_windowClass(windowClass), m_target(target), m_allowedUid(::getuid()) {}

CVY7ProcessListener::~CVY7ProcessListener() {
    Stop();
}

int CVY7ProcessListener::Start() {
    // A second call while the thread exists changes nothing and reports success.
    if (m_thread.joinable())
        return 1;
    if (!CProcessChannel::IsValidWindowClass(m_windowClass))
        return 0;
    const auto folder = CProcessChannel::Folder();
    if (folder.empty()) {
        QEL_LOG_ERROR("No private runtime folder for the messages of %s", m_windowClass.c_str());
        return 0;
    }
    // The process id goes into the name; a sender whose connection is refused checks the owner of
    // the socket before removing the file.
    m_socketPath = folder / CProcessChannel::SocketName(m_windowClass, ::getpid(), ++g_instanceCounter);
    // Bound under a name no sender looks for and given its own name only once
    // it listens: a sender that met it bound but not yet listening would take
    // it for the socket of an ended program and remove it.
    const std::filesystem::path bound = m_socketPath.native() + ".new";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (bound.native().size() >= sizeof(address.sun_path)) {
        QEL_LOG_ERROR("Message socket path too long: %s", m_socketPath.c_str());
        return 0;
    }
    std::memcpy(address.sun_path, bound.c_str(), bound.native().size() + 1);
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return 0;
    ::unlink(bound.c_str());
    ::unlink(m_socketPath.c_str());
    // The order matters: listen comes before rename, so the final name never shows a socket that
    // is not listening. If a later step fails, Stop closes what was opened and removes the final
    // name, while the temporary one is removed here.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listenFd, 8) != 0 || ::rename(bound.c_str(), m_socketPath.c_str()) != 0 ||
        ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        QEL_LOG_ERROR("Cannot listen on %s: %s", m_socketPath.c_str(), std::strerror(errno));
        ::unlink(bound.c_str());
        Stop();
        return 0;
    }
    m_thread = std::thread([this] { Run(); });
    // Hands out pointers to members of this object, so the entry has to be gone before the object
    // is; the destructor sees to that through Stop.
    CProcessChannel::RegisterLocal(m_socketPath, {m_target, m_windowClass, &m_allowedUid, &m_dropped});
    return 1;
}

// Direct delivery is ended first, then the thread, and only then are the descriptors closed,
// because Run polls them until it is joined. Setting them to -1 lets Stop run again, as when the
// destructor follows an explicit call.
void CVY7ProcessListener::Stop() {
    if (!m_socketPath.empty())
        CProcessChannel::UnregisterLocal(m_socketPath);
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakePipe[1], &stop, 1);
        m_thread.join();
    }
    for (int* fd : {&m_listenFd, &m_wakePipe[0], &m_wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (!m_socketPath.empty())
        ::unlink(m_socketPath.c_str());
}

void CVY7ProcessListener::Run() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the listening socket, so a stop request wins over connections still
        // waiting.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Serve(connection);
        ::close(connection);
    }
}

void CVY7ProcessListener::Drop(const char* why) {
    ++m_dropped;
    QEL_LOG_WARN("Dropped a message to %s: %s", m_windowClass.c_str(), why);
}

void CVY7ProcessListener::Serve(int connection) {
    ucred peer{};
    socklen_t peerSize = sizeof(peer);
    // The kernel supplies the sender's user id, and the check comes before any byte is read.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 ||
        peer.uid != m_allowedUid) {
        Drop("sender is another user");
        return;
    }
    // The limit holds for each recv: 2000 ms becomes 2 s and 0 microseconds. When it passes, recv
    // fails and ReadAll returns false.
    timeval timeout{kReceiveTimeoutMs / 1000, (kReceiveTimeoutMs % 1000) * 1000};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

    unsigned char header[CProcessChannel::kHeaderBytes];
    if (!ReadAll(connection, header, sizeof(header))) {
        Drop("incomplete header");
        return;
    }
    std::uint32_t code = 0;
    std::uint32_t payloadBytes = 0;
    CProcessChannel::DecodeHeader(header, code, payloadBytes);

    std::string payload;
    if (code == CProcessChannel::kCodeExit || code == CProcessChannel::kCodeRaise) {
        // These requests carry no data, so a length other than zero marks a malformed message.
        if (payloadBytes != 0) {
            Drop("exit or raise request with data");
            return;
        }
    } else if (code == CProcessChannel::kCodeChangeLanguage) {
        // The announced length is checked before the buffer is sized from it, so a wrong header
        // cannot cause a huge allocation.
        if (payloadBytes == 0 || payloadBytes > CProcessChannel::kMaxPayloadBytes) {
            Drop("language name of a wrong size");
            return;
        }
        payload.resize(payloadBytes);
        if (!ReadAll(connection, reinterpret_cast<unsigned char*>(payload.data()), payloadBytes)) {
            Drop("incomplete language name");
            return;
        }
        // The limit in bytes does not settle the limit in characters, since a UTF-8 character may
        // take several bytes.
        const long chars = CProcessChannel::CountLanguageChars(payload);
        if (chars < 1 || static_cast<std::size_t>(chars) > CProcessChannel::kMaxLanguageChars) {
            Drop("language name not valid");
            return;
        }
    } else {
        Drop("unknown code");
        return;
    }
    // When the window does not take the message, the connection closes without an answer and the
    // sender does not count this instance. This is not recorded as a dropped message.
    if (!CProcessChannel::HandToWindow(m_target, code, std::move(payload)))
        return;
    const unsigned char handled = 1;
    ::send(connection, &handled, 1, MSG_NOSIGNAL);
}

} // namespace QEL::VY7::Common
