#pragma once
// Command codes of the VY7 recorder frame. The PC sends read (0x01..), write
// (0x02..) and control (0x03..) requests; the recorder answers with the
// request's code and bit 15 set. Streamed data frames (0xBF40 to 0xBF44) are
// named by their records' kCommand.

#include <cstdint>

namespace QEL::Comm::VY7 {

inline constexpr std::uint16_t kReplyBit = 0x8000;

// The command of the recorder's reply to `request`.
constexpr std::uint16_t ReplyTo(std::uint16_t request) {
    return static_cast<std::uint16_t>(request | kReplyBit);
}

// Reads of the connect chain.
inline constexpr std::uint16_t kCmdGetState = 0x0140;
inline constexpr std::uint16_t kCmdGetModel = 0x0111;
inline constexpr std::uint16_t kCmdGetSN = 0x0143;
inline constexpr std::uint16_t kCmdGetGUID = 0x014B;
inline constexpr std::uint16_t kCmdGetSoftwareVersion = 0x0112;
inline constexpr std::uint16_t kCmdGetUsage = 0x0141;
inline constexpr std::uint16_t kCmdGetFlag = 0x014A;
inline constexpr std::uint16_t kCmdGetConfig = 0x014C;
inline constexpr std::uint16_t kCmdGetSetup = 0x014D;
inline constexpr std::uint16_t kCmdGetPatient = 0x0150;
inline constexpr std::uint16_t kCmdGetChannelKValue = 0x014E;
inline constexpr std::uint16_t kCmdGetChannelConfig = 0x0148;
// The recorder sends its answer to this one unasked, during impedance detection.
inline constexpr std::uint16_t kCmdGetElectrodeImpedance = 0x0147;

// Writes.
inline constexpr std::uint16_t kCmdSetTime = 0x0240;
inline constexpr std::uint16_t kCmdBiologicalCalibration = 0x0242;
inline constexpr std::uint16_t kCmdSetPatient = 0x0246;

// Control commands.
inline constexpr std::uint16_t kCmdStopRecordData = 0x0341;
inline constexpr std::uint16_t kCmdStartRecordData = 0x0342;
inline constexpr std::uint16_t kCmdStartAutoUpload = 0x0343;
inline constexpr std::uint16_t kCmdStopAutoUpload = 0x0344;
inline constexpr std::uint16_t kCmdImpedanceDetection = 0x0345;
inline constexpr std::uint16_t kCmdWaveformCalibration = 0x0346;

} // namespace QEL::Comm::VY7
