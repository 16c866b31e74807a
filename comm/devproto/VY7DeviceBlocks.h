#pragma once
// The set-up blocks a VY7 recorder reports, kept as the recorder sends them.
// Only the calibration factors are decoded (field by field, little-endian).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace QEL::VY7::Device {

struct _SysFlag {
    static constexpr int kSize = 136;
    unsigned char bytes[kSize] = {};
};

struct _System_Config {
    static constexpr int kSize = 64;
    unsigned char bytes[kSize] = {};
};

struct _SysSetup {
    static constexpr int kSize = 16;
    unsigned char bytes[kSize] = {};
};

// Calibration factors per channel group: 0 CPAP, 1 snore, 2 flow, 3 chest and
// abdomen, 4 sound, 5 flow-T, 6 EEG, 7 EOG, 8 EMG, 9 leg EMG, 10 ECG, 11 unused,
// 12 pulse.
struct _IndexItemD {
    static constexpr int kCount = 13;
    static constexpr int kSize = kCount * 4;
    float factors[kCount] = {};

    // The group of a channel code (0 to 12); -1 for a channel no factor scales.
    static constexpr int IndexOf(std::uint32_t channelCode) {
        struct Row {
            std::uint32_t code;
            int index;
        };
        constexpr Row kRows[] = {
            {16, 0},    {18, 1},    {6, 2},     {7, 3},    {8, 3},    {27, 4},   {26, 5},
            {770, 6},   {1025, 6},  {1282, 6},  {1537, 6}, {1794, 6}, {2049, 6}, {6402, 6},
            {6913, 6},  {2306, 7},  {2562, 7},  {3083, 8}, {5912, 8}, {3342, 9}, {3856, 9},
            {4370, 10}, {4882, 10}, {5650, 10}, {12, 12},
        };
        for (const Row& row : kRows)
            if (row.code == channelCode)
                return row.index;
        return -1;
    }
};

// The 512-byte patient block; a first byte of 0xFF marks an empty block.
struct _PatientInfoB {
    static constexpr int kSize = 512;
    // The record's GUID: 36 characters without braces or a terminator.
    static constexpr std::size_t kGuidOffset = 278;
    static constexpr std::size_t kGuidLength = 36;
    unsigned char bytes[kSize] = {};

    std::string Guid() const {
        const auto* text = reinterpret_cast<const char*>(bytes + kGuidOffset);
        return std::string(text, std::find(text, text + kGuidLength, '\0'));
    }
};

} // namespace QEL::VY7::Device
