#pragma once
// The TCP client class of each protocol family, for CProtocolClientFactory.
// A family this build does not carry over TCP has none (void).

#include "comm/devproto/CProtocolClientFactory.h"
#include "comm/tcplink/CEchoTcpClient.h"
#include "comm/tcplink/CRQ1000TcpClient.h"
#include "comm/tcplink/CRQ600TcpClient.h"
#include "comm/tcplink/CServiceTcpClient.h"
#include "comm/tcplink/CVY7TcpClient.h"
#include "comm/tcplink/CVtltTcpClient.h"

namespace QEL::Comm::Tcp {

template <PROTOCOL_FAMILY Family>
struct CTcpClientFor : CNoClientFor<Family> {};

template <>
struct CTcpClientFor<PROTOCOL_FAMILY::VY7> {
    using Type = VY7::CVY7TcpClient;
};

template <>
struct CTcpClientFor<PROTOCOL_FAMILY::Vtlt> {
    using Type = Vtlt::CVtltTcpClient;
};

template <>
struct CTcpClientFor<PROTOCOL_FAMILY::RQ600> {
    using Type = RQ600::CRQ600TcpClient;
};

template <>
struct CTcpClientFor<PROTOCOL_FAMILY::RQ1000> {
    using Type = RQ1000::CRQ1000TcpClient;
};

template <>
struct CTcpClientFor<PROTOCOL_FAMILY::Service> {
    using Type = Service::CServiceTcpClient;
};

template <>
struct CTcpClientFor<PROTOCOL_FAMILY::Echo> {
    using Type = CEchoTcpClient;
};

} // namespace QEL::Comm::Tcp
