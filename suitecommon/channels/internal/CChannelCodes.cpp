#include "suitecommon/channels/internal/CChannelCodes.h"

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

struct FixedRangeRow {
    std::uint32_t code;
    int low;
    int high;
};

constexpr std::array<FixedRangeRow, 8> kFixedRanges = {{
    {kCpap, 0, 400},
    {kPosition, 0, 1},
    {kSpO2, 70, 100},
    {kBattery, 0, 110},
    {kPulseRate, 50, 150},
    {kVentFlow, 200, 350},
    {kVentLeak, -10, 50},
    {kVentPressure, 80, 210},
}};

struct KValueRow {
    std::uint32_t code;
    int index;
};

// Electrode derivations by group: EEG 6, EOG 7, EMG 8, leg EMG 9, ECG 10.
constexpr std::array<KValueRow, 25> kKValueRows = {{
    {kCpap, 0}, {kSnore, 1}, {kFlow, 2}, {kChest, 3},  {kAbdomen, 3}, {kSound, 4}, {kFlowT, 5},
    {770, 6},   {1025, 6},   {1282, 6},  {1537, 6},    {1794, 6},     {2049, 6},   {6402, 6},
    {6913, 6},  {2306, 7},   {2562, 7},  {3083, 8},    {5912, 8},     {3342, 9},   {3856, 9},
    {4370, 10}, {4882, 10},  {5650, 10}, {kPulse, 12},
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
        default:
            return kTextElectrical;
    }
}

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
    for (const KValueRow& row : kKValueRows)
        if (row.code == code)
            return row.index;
    return -1;
}

} // namespace QEL::VY7::Common::internal
