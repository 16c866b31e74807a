/*
 * Maps a protocol number and transport to a family by scanning a constant table whose rows carry a
 * bit mask of transports.
 */
#include "comm/devproto/CProtocolClientFactory.h"

namespace QEL::Comm {

namespace {

constexpr unsigned Bit(COMM_TYPE transport) {
    // One bit per transport, so a row can combine several; the enum value must stay below the
    // width of unsigned.
    return 1u << static_cast<unsigned>(transport);
}

constexpr unsigned kEveryTransport = Bit(COMM_TYPE_TCP) | Bit(COMM_TYPE_SERIAL) | Bit(COMM_TYPE_USB);

struct ProtocolRow {
    std::uint16_t number;
    PROTOCOL_FAMILY family;
    unsigned transports; // Bit() of each transport that knows the number
};

// Protocol numbers of the transport parameter objects.
constexpr ProtocolRow kProtocols[] = {
    {COMM_PROTOCOL_VY7, PROTOCOL_FAMILY::VY7, kEveryTransport},
    {COMM_PROTOCOL_VTLT, PROTOCOL_FAMILY::Vtlt, kEveryTransport},
    {COMM_PROTOCOL_RQ600, PROTOCOL_FAMILY::RQ600, kEveryTransport},
    {COMM_PROTOCOL_RQ1000, PROTOCOL_FAMILY::RQ1000, kEveryTransport},
    {COMM_PROTOCOL_SERVICE, PROTOCOL_FAMILY::Service, Bit(COMM_TYPE_TCP)},
};

} // namespace

PROTOCOL_FAMILY CProtocolClientFactory::GetFamily(std::uint16_t protocol, COMM_TYPE transport) {
    for (const ProtocolRow& row : kProtocols) {
        // The first matching number decides: COMM_PROTOCOL_SERVICE over serial finds its row,
        // lacks the serial bit and becomes Echo.
        if (row.number == protocol)
            return (row.transports & Bit(transport)) != 0 ? row.family : PROTOCOL_FAMILY::Echo;
    }
    return PROTOCOL_FAMILY::Echo;
}

} // namespace QEL::Comm
