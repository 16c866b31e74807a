#pragma once
// Transport kinds and protocol numbers shared by every device link.

#include <cstdint>

namespace QEL::Comm {

// What GetCommType reports for the transport face of a client.
enum COMM_TYPE { COMM_TYPE_TCP = 1, COMM_TYPE_SERIAL = 2, COMM_TYPE_USB = 3 };

// The protocol number of a transport parameter object picks the family client;
// any other number gives the transport's echo client.
inline constexpr std::uint16_t COMM_PROTOCOL_VY7 = 1;
inline constexpr std::uint16_t COMM_PROTOCOL_VTLT = 2;
inline constexpr std::uint16_t COMM_PROTOCOL_RQ600 = 3;
inline constexpr std::uint16_t COMM_PROTOCOL_RQ1000 = 4;
inline constexpr std::uint16_t COMM_PROTOCOL_SERVICE = 5; // TCP only

} // namespace QEL::Comm
