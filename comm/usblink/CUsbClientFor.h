#pragma once
// The USB client class of each protocol family, for CProtocolClientFactory.
// A family this build does not carry over USB has none (void).

#include "comm/devproto/CProtocolClientFactory.h"
#include "comm/usblink/CUsbFamilyClients.h"

namespace QEL::Comm::Usb {

template <PROTOCOL_FAMILY Family>
struct CUsbClientFor : CNoClientFor<Family> {};

template <>
struct CUsbClientFor<PROTOCOL_FAMILY::VY7> {
    using Type = VY7::CVY7UsbClient;
};

template <>
struct CUsbClientFor<PROTOCOL_FAMILY::RQ600> {
    using Type = RQ600::CRQ600UsbClient;
};

template <>
struct CUsbClientFor<PROTOCOL_FAMILY::RQ1000> {
    using Type = RQ1000::CRQ1000UsbClient;
};

template <>
struct CUsbClientFor<PROTOCOL_FAMILY::Echo> {
    using Type = CEchoUsbClient;
};

} // namespace QEL::Comm::Usb
