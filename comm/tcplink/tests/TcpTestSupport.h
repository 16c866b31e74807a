#pragma once
// Loopback addresses, refusing ports and listening parameters for the TCP tests,
// and a report of a link held back from its window.

#include "comm/tcplink/CTcpCommParameter.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/WindowFunctions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace QEL::Comm::Test {

inline sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A loopback port that refuses every connection while this object lives:
// bound and never listening, it is given to no other program meanwhile
// (a port only probed as free could be taken by another test at any time).
class CRefusingPort {
public:
    CRefusingPort() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a = Loopback(0);
        socklen_t length = sizeof(a);
        if (m_socket >= 0 && bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &length) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~CRefusingPort() {
        if (m_socket >= 0)
            close(m_socket);
    }
    CRefusingPort(const CRefusingPort&) = delete;
    CRefusingPort& operator=(const CRefusingPort&) = delete;

    // 0 when no port could be bound.
    std::uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};

// A listening manager's parameter on 127.0.0.1.
inline Tcp::CTcpCommParameter ServerOn(std::uint16_t port, std::uint16_t protocol, QEL::Win32::HWND owner,
                                       int timeoutMs = 0) {
    Tcp::CTcpCommParameter p;
    p.SetWnd(owner);
    p.SetProtocol(protocol);
    p.SetTimeout(timeoutMs);
    p.SetAddress("127.0.0.1");
    p.SetPort(port);
    return p;
}

// Dispatches what `loop` takes until a message `wanted` accepts, which is
// returned undispatched (so a test can close a link while the link's report
// still waits); message 0 when none came within the time.
inline QEL::Win32::MSG HoldNext(QEL::Win32::CQueueMessageLoop& loop,
                                const std::function<bool(const QEL::Win32::MSG&)>& wanted,
                                std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    QEL::Win32::MSG taken{};
    while (std::chrono::steady_clock::now() < end) {
        if (!loop.GetMessage(taken, std::chrono::milliseconds(5)))
            continue;
        if (wanted(taken))
            return taken;
        QEL::Win32::DispatchMessage(taken);
    }
    return {};
}

} // namespace QEL::Comm::Test
