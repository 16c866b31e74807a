/*
 * Converts between the text and host-order values callers use and the network-order address a
 * socket takes, and decides which peers are accepted. Text is parsed into a temporary first, so a
 * bad address leaves the former setting in place. The peer filter is separate from the listen
 * address and off until set.
 */
#include "comm/tcplink/CTcpCommParameter.h"

#include <arpa/inet.h>

#include <cstring>

namespace QEL::Comm::Tcp {

CTcpCommParameter::CTcpCommParameter() {
    m_address.sin_family = AF_INET;
    m_address.sin_addr.s_addr = htonl(INADDR_ANY);
    m_address.sin_port = 0;
}

CTcpCommParameter::~CTcpCommParameter() = default;

void CTcpCommParameter::SetPort(std::uint16_t port) {
    // Port 8081 is 0x1F91 and is stored as the bytes 1F 91 on any machine.
    m_address.sin_port = htons(port);
}

std::uint16_t CTcpCommParameter::GetPort() const {
    return ntohs(m_address.sin_port);
}

void CTcpCommParameter::SetSockAddr(const sockaddr* from) {
    if (from == nullptr || from->sa_family != AF_INET)
        return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(from);
    m_address.sin_family = AF_INET;
    // Already in network order, so copied without conversion.
    m_address.sin_port = in->sin_port;
    m_address.sin_addr = in->sin_addr;
}

int CTcpCommParameter::SetAddress(const std::string& dottedIPv4) {
    in_addr parsed{};
    if (inet_pton(AF_INET, dottedIPv4.c_str(), &parsed) != 1)
        return 0;
    m_address.sin_addr = parsed;
    return 1;
}

std::string CTcpCommParameter::GetAddress() const {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &m_address.sin_addr, text, sizeof(text));
    return text;
}

int CTcpCommParameter::SetPeerAddress(const std::string& dottedIPv4) {
    if (dottedIPv4.empty()) {
        // The old address stays in m_peer but is ignored while the flag is off.
        m_peerSet = false;
        return 1;
    }
    in_addr parsed{};
    if (inet_pton(AF_INET, dottedIPv4.c_str(), &parsed) != 1)
        return 0;
    m_peer = parsed;
    m_peerSet = true;
    return 1;
}

std::string CTcpCommParameter::GetPeerAddress() const {
    if (!m_peerSet)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &m_peer, text, sizeof(text));
    return text;
}

bool CTcpCommParameter::IsPeerAllowed(const sockaddr_in& peer) const {
    // The peer's port plays no part; both addresses are in network order and compare directly.
    return !m_peerSet || (peer.sin_family == AF_INET && peer.sin_addr.s_addr == m_peer.s_addr);
}

} // namespace QEL::Comm::Tcp
