#pragma once
// Command numbers of the ventilator protocol (header bytes 2-3 of the plain
// text, big-endian). The device's answers to the PC's requests carry the
// request's command + 1 where the device follows that rule.

#include <cstdint>

namespace QEL::Comm::Vtlt::Command {

// Device-initiated handshake and heartbeat, and the PC's answers.
inline constexpr std::uint16_t kChallenge = 0x0000;
inline constexpr std::uint16_t kChallengeAnswer = 0x0001;
inline constexpr std::uint16_t kSessionKey = 0x0002;
inline constexpr std::uint16_t kSessionKeyAnswer = 0x0003;
inline constexpr std::uint16_t kHeartbeat = 0x0008;
inline constexpr std::uint16_t kHeartbeatAnswer = 0x0009;

// The device's data messages.
inline constexpr std::uint16_t kFlag = 0x0004;
inline constexpr std::uint16_t kConfig = 0x0012;
inline constexpr std::uint16_t kSetup = 0x0014;
inline constexpr std::uint16_t kRealtime = 0x0044;

// The PC's requests and the device's answers to them.
inline constexpr std::uint16_t kRequestFlag = 0x5504;
inline constexpr std::uint16_t kRequestConfig = 0x5512;
inline constexpr std::uint16_t kRequestSetup = 0x5514;
inline constexpr std::uint16_t kUpdateSetup = 0x5518;
inline constexpr std::uint16_t kUpdateSetupAnswer = 0x5519;
inline constexpr std::uint16_t kRequestRealtime = 0x5544;
inline constexpr std::uint16_t kStandby = 0x5566;
inline constexpr std::uint16_t kStandbyAnswer = 0x5567;
inline constexpr std::uint16_t kRequestState = 0x5568;
inline constexpr std::uint16_t kStateAnswer = 0x5569;
inline constexpr std::uint16_t kRequestHeartbeat = 0x556A;

} // namespace QEL::Comm::Vtlt::Command
