#pragma once
// Loopback addresses, free ports and listening parameters for the TCP tests,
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
#include <cstdio>
#include <functional>
#include <random>

namespace QEL::Comm::Test {

inline sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A port that was free a moment ago. It is drawn below the kernel's ephemeral
// range: a port the kernel hands out (for a bind to port 0 or an outgoing
// connection of a test running beside this one) could be taken again before
// the manager under test listens on it.
inline std::uint16_t FreePort() {
    int low = 32768;
    if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d", &low) != 1)
            low = 32768;
        std::fclose(f);
    }
    static std::mt19937 random{std::random_device{}()};
    if (low > 12000) {
        std::uniform_int_distribution<int> pick(10000, low - 1);
        for (int i = 0; i < 100; ++i) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = Loopback(static_cast<std::uint16_t>(pick(random)));
            const bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
            close(s);
            if (free)
                return ntohs(a.sin_port);
        }
    }
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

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
