#pragma once
// The ventilator's device blocks, kept as the raw bytes the device sent. They
// share their names with the recorder's blocks (QEL::VY7::Device) but not
// their sizes; the titration module reads their fields.

#include <cstddef>

namespace QEL::Vtlt::Device {

struct _SysFlag {
    static constexpr int kSize = 138;
    static constexpr int kSerialOffset = 8; // ASCII, up to 24 characters
    static constexpr int kSerialLength = 24;
    unsigned char bytes[kSize];
};

struct _System_Config {
    static constexpr int kSize = 128;
    unsigned char bytes[kSize];
};

struct _SysSetup {
    static constexpr int kSize = 64;
    unsigned char bytes[kSize];
};

// The first 106 bytes of a realtime frame's content, as the titration module
// hands them to its listener: packet number (little-endian u32 as received),
// 25 flow samples, 25 pressure samples (16-bit, one every 40 ms) and one leak
// sample. Bytes only, so there is no padding whatever the compiler.
struct VtltRealtimeData {
    static constexpr int kSize = 106;
    unsigned char packet[4];
    unsigned char flow[50];
    unsigned char pressure[50];
    unsigned char leak[2];
};

static_assert(sizeof(_SysFlag) == 138);
static_assert(sizeof(_System_Config) == 128);
static_assert(sizeof(_SysSetup) == 64);
static_assert(sizeof(VtltRealtimeData) == VtltRealtimeData::kSize);
static_assert(offsetof(VtltRealtimeData, flow) == 4 && offsetof(VtltRealtimeData, pressure) == 54 &&
              offsetof(VtltRealtimeData, leak) == 104);

} // namespace QEL::Vtlt::Device
