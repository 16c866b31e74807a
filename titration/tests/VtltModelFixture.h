#pragma once
// Fixed device blocks for the titration tests: a generation-2 bi-level device
// and a generation-1 one, with a realistic setup in which every field differs.

#include "titration/CVtltSetupModel.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace QEL::Titration::Test {

struct DeviceBlocks {
    std::array<std::uint8_t, CVtltSetupModel::kFlagSize> flag{};
    std::array<std::uint8_t, CVtltSetupModel::kConfigSize> config{};
    std::array<std::uint8_t, CVtltSetupModel::kSetupSize> setup{};
};

// Setup in mode S (code 2): EPAP 6.0, IPAP 10.0, Max IPAP 15.0.
inline std::array<std::uint8_t, CVtltSetupModel::kSetupSize> SampleSetup() {
    std::array<std::uint8_t, CVtltSetupModel::kSetupSize> s{};
    s[0] = 8;                   // Init P 4.0
    s[1] = 12;                  // EPAP 6.0
    s[2] = 10;                  // ramp time
    s[3] = 0x25;                // altitude 2, low nibble device's own
    s[4] = 2;                   // manual P 1.0
    s[5] = 0x85;                // backup rate on, low MV 5
    s[6] = 3;                   // heater
    s[7] = 0x95;                // cmH2O, alert, backlight, auto on
    s[8] = (8 << 2) | 1;        // difference 4.0, Reslex 1
    s[9] = (2 << 3) | 3;        // E sens 3, I sens 4
    s[10] = 40;                 // high rate
    s[11] = 1;                  // icode
    s[12] = 30;                 // max IPAP 15.0
    s[13] = 0x23;               // mode S, sensitivity 3
    s[14] = 0xC0 | 12;          // res rate 12, top bits device's own
    s[15] = (1 << 6) | 2;       // rise time 2, E/I 2
    s[16] = 30;                 // max ramp
    s[17] = 0x0C | 0x10 | 0x01; // LOW, filter remind, date format 1
    s[18] = 5;                  // Ti min 0.5
    s[19] = 20;                 // Ti max 2.0
    s[20] = 12;                 // Ti 1.2
    s[21] = 40;                 // high pressure 20.0
    s[22] = 8;                  // low pressure 4.0
    s[23] = 7;                  // icode period
    s[24] = 6;                  // low rate
    s[25] = 85;                 // low SpO2
    s[31] = 0x99;
    s[32] = 0x1A; // PM, filter authority, press min
    s[33] = 15;   // VT 150
    return s;
}

// Generation 2: type text, highest 30, lowest 4, cf bits 1-5, Reslex, Bkp and VT.
inline DeviceBlocks G2Blocks(unsigned cf = 0x3E, std::uint8_t highest = 30) {
    DeviceBlocks b;
    std::memcpy(b.config.data(), "Luna G3", 7);
    b.config[28] = highest;
    b.config[29] = 4;
    b.config[30] = static_cast<std::uint8_t>(cf & 0xFF);
    b.config[31] = static_cast<std::uint8_t>(cf >> 8);
    b.config[35] = 1;
    b.config[37] = 1;
    b.config[38] = 1;
    b.setup = SampleSetup();
    return b;
}

// Generation 1: type word bits 12-14 and option word.
inline DeviceBlocks G1Blocks(int type, unsigned option) {
    DeviceBlocks b;
    b.flag[104] = static_cast<std::uint8_t>(option & 0xFF);
    b.flag[105] = static_cast<std::uint8_t>(option >> 8);
    const unsigned word = static_cast<unsigned>(type) << 12;
    b.flag[106] = static_cast<std::uint8_t>(word & 0xFF);
    b.flag[107] = static_cast<std::uint8_t>(word >> 8);
    b.setup = SampleSetup();
    return b;
}

inline void Load(CVtltSetupModel& model, const DeviceBlocks& b, int generation, const std::wstring& serial) {
    model.SetBlocks(b.flag.data(), b.config.data(), b.setup.data());
    model.SetDeviceInfo(generation, serial);
    model.DecodeSetup();
}

} // namespace QEL::Titration::Test
