#pragma once
// The set-up blocks a VY7 recorder reports, kept as the recorder sends them.
// Only the calibration factors are decoded (field by field, little-endian).

#include <cstdint>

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
};

// The 512-byte patient block; a first byte of 0xFF marks an empty block.
struct _PatientInfoB {
    static constexpr int kSize = 512;
    unsigned char bytes[kSize] = {};
};

} // namespace QEL::VY7::Device
