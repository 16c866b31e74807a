/*
 * Answers questions about a channel code from fixed tables, without any state. Text kind comes
 * from a switch, the display range from a short list searched in order, and the calibration index
 * from the device's own table.
 */
#include "suitecommon/channels/internal/CChannelCodes.h"

#include "comm/devproto/VY7DeviceBlocks.h"

#include <algorithm>
#include <array>

namespace QEL::VY7::Common::internal {

namespace {

// Sensor codes of the device catalogue.
enum : std::uint32_t {
    kFlow = 6,
    kChest = 7,
    kAbdomen = 8,
    kPulse = 12,
    kCpap = 16,
    kSnore = 18,
    kPosition = 19,
    kSpO2 = 21,
    kFlowT = 26,
    kSound = 27,
    kBattery = 30,
    kPulseRate = 31,
    kVentFlow = 65,
    kVentLeak = 66,
    kVentPressure = 67,
};

// Limits are in the units of the channel's sample values, not of the displayed text: where values
// are tenths, a high of 400 is shown as 40.0.
struct FixedRangeRow {
    std::uint32_t code;
    int low;
    int high;
};

// The ventilator's series are signed, in steps of 0.1 of their unit: flow
// centred on zero for a patient's +-60 L/min, pressure the device's whole
// 4 to 30 cmH2O.
constexpr std::array<FixedRangeRow, 8> kFixedRanges = {{
    {kCpap, 0, 400},
    {kPosition, 0, 1},
    {kSpO2, 70, 100},
    {kBattery, 0, 110},
    {kPulseRate, 50, 150},
    {kVentFlow, -600, 600},
    {kVentLeak, -10, 50},
    {kVentPressure, 40, 300},
}};

} // namespace

CChannelCodes::TextKinds CChannelCodes::TextKind(std::uint32_t code) {
    switch (code) {
        case kFlow:
        case kChest:
        case kAbdomen:
        case kPulse:
        case kSnore:
        case kFlowT:
        case kSound:
            return kTextCount;
        case kCpap:
        case kVentFlow:
        case kVentLeak:
        case kVentPressure:
            return kTextPressure;
        case kPosition:
            return kTextState;
        case kSpO2:
        case kPulseRate:
            return kTextLevel;
        case kBattery:
            return kTextBattery;
        // Codes not listed above land here too, so a new sensor that is not an electrode signal
        // needs its own case.
        default:
            return kTextElectrical;
    }
}

// When the code has no row, low and high are left untouched, so callers must check the result
// before using them.
bool CChannelCodes::FixedRange(std::uint32_t code, int& low, int& high) {
    const auto it = std::find_if(kFixedRanges.begin(), kFixedRanges.end(),
                                 [code](const FixedRangeRow& row) { return row.code == code; });
    if (it == kFixedRanges.end())
        return false;
    low = it->low;
    high = it->high;
    return true;
}

int CChannelCodes::KValueIndex(std::uint32_t code) {
    return QEL::VY7::Device::_IndexItemD::IndexOf(code);
}

} // namespace QEL::VY7::Common::internal
