#pragma once
// The serial client class of each protocol family, for CProtocolClientFactory.
// A family this build does not carry over serial ports has none (void).

#include "comm/devproto/CProtocolClientFactory.h"
#include "comm/seriallink/CEchoSerialClient.h"
#include "comm/seriallink/CRQ1000SerialClient.h"
#include "comm/seriallink/CRQ600SerialClient.h"
#include "comm/seriallink/CVY7SerialClient.h"
#include "comm/seriallink/CVtltSerialClient.h"

namespace QEL::Comm::Serial {

template <PROTOCOL_FAMILY Family>
struct CSerialClientFor : CNoClientFor<Family> {};

template <>
struct CSerialClientFor<PROTOCOL_FAMILY::VY7> {
    using Type = VY7::CVY7SerialClient;
};

template <>
struct CSerialClientFor<PROTOCOL_FAMILY::RQ600> {
    using Type = RQ600::CRQ600SerialClient;
};

template <>
struct CSerialClientFor<PROTOCOL_FAMILY::RQ1000> {
    using Type = RQ1000::CRQ1000SerialClient;
};

template <>
struct CSerialClientFor<PROTOCOL_FAMILY::Vtlt> {
    using Type = Vtlt::CVtltSerialClient;
};

template <>
struct CSerialClientFor<PROTOCOL_FAMILY::Echo> {
    using Type = CEchoSerialClient;
};

} // namespace QEL::Comm::Serial
