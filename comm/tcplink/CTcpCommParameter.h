#pragma once
// What a CTcpManager opens: server mode (listen on an address and port, one
// client per incoming connection) or client mode (connect once, three tries).
//
// The listen address defaults to all IPv4 interfaces, since the recorder and
// the ventilator connect to the PC over the network; SetAddress narrows it
// (e.g. to 127.0.0.1). Address and port are kept in network byte order.

#include "comm/devproto/CICommParameter.h"
#include "comm/tcplink/tcplink_export.h"
#include "foundation/utility/CReferenceCounted.h"
#include "platform/win32/Win32Types.h"

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace QEL::Comm::Tcp {

class TCPLINK_EXPORT CTcpCommParameter : public CICommParameter {
public:
    // Ports the recorders and the ventilator connect to unless set otherwise.
    static constexpr std::uint16_t kRecorderPort = 8081;
    static constexpr std::uint16_t kVentilatorPort = 3388;

    CTcpCommParameter();
    CTcpCommParameter(const CTcpCommParameter&) = default;
    CTcpCommParameter& operator=(const CTcpCommParameter&) = default;
    ~CTcpCommParameter() override;

    void SetWnd(QEL::Win32::HWND hwnd) { m_window = hwnd; }
    QEL::Win32::HWND GetWnd() const { return m_window; }
    void SetPort(std::uint16_t port);
    std::uint16_t GetPort() const;
    void SetProtocol(std::uint16_t value) { m_protocol = value; }
    std::uint16_t GetProtocol() const { return m_protocol; }
    // Milliseconds without data before a time-out is reported; 0 for none.
    void SetTimeout(int milliseconds) { m_timeout = milliseconds; }
    int GetTimeout() const { return m_timeout; }
    // While a device streams (VY7: from the PC's start of the upload to its
    // stop), each read waits this long after the one before, so one wake
    // takes the frames of many segments; 0 (the default) reads every segment
    // at once. Nothing is dropped: the bytes wait in the socket.
    void SetStreamReadPace(int milliseconds) { m_streamReadPace = milliseconds > 0 ? milliseconds : 0; }
    int GetStreamReadPace() const { return m_streamReadPace; }
    void SetServer(int value) { m_server = value; }
    int IsServer() const { return m_server; }
    // Copies an IPv4 address with its port (replacing an earlier SetPort);
    // anything but AF_INET is ignored.
    void SetSockAddr(const sockaddr* address);
    const sockaddr* GetSockAddr() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    // Dotted IPv4 text, e.g. "0.0.0.0" or "127.0.0.1"; 0 (unchanged) when not one.
    int SetAddress(const std::string& dottedIPv4);
    std::string GetAddress() const;
    // Server mode: the one peer address taken (dotted IPv4); others are
    // refused and logged. Empty (the default) takes any peer. 0 (unchanged)
    // when the text is no IPv4 address.
    int SetPeerAddress(const std::string& dottedIPv4);
    std::string GetPeerAddress() const;
    // Whether a connection from `peer` is taken.
    bool IsPeerAllowed(const sockaddr_in& peer) const;
    // A reference-counted object whose one reference the manager takes over in
    // client mode (released when the connection fails or the manager exits).
    void SetUserData(QEL::Util::CReferenceCounted* data) { m_userData = data; }
    QEL::Util::CReferenceCounted* GetUserData() const { return m_userData; }

private:
    QEL::Win32::HWND m_window = nullptr;
    std::uint16_t m_protocol = 0;
    int m_timeout = 0;
    int m_streamReadPace = 0;
    int m_server = 1;
    sockaddr_in m_address{};
    bool m_peerSet = false;
    in_addr m_peer{};
    QEL::Util::CReferenceCounted* m_userData = nullptr;
};

} // namespace QEL::Comm::Tcp
