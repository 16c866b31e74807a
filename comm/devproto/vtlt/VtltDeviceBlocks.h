#pragma once
// The ventilator's device blocks, kept as the raw bytes the device sent. They
// share their names with the recorder's blocks (QEL::VY7::Device) but not
// their sizes; the titration module reads their fields.

#include <array>
#include <cstddef>
#include <cstdint>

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
// 25 pressure samples, 25 flow samples (16-bit, one every 40 ms) and one leak
// sample. Bytes only, so there is no padding whatever the compiler.
struct VtltRealtimeData {
    static constexpr int kSize = 106;
    unsigned char packet[4];
    unsigned char pressure[50];
    unsigned char flow[50];
    unsigned char leak[2];
};

// The record's three series, the one description the simulator, the
// listener, its live curves and its recording, and every reader of that
// recording go by. Each becomes the channel of the device catalogue named
// here, in this order in the ventilator's recording. Samples are
// little-endian two's complement in steps of 0.1 of their unit: flow runs
// below zero while the patient breathes out, and pressure and leak, never
// near 3276.7, read the same either way but for a sensor's small negative
// offset.
struct VtltSeries {
    std::uint32_t channel; // 67 CPAP-Press, 65 CPAP-Flow, 66 CPAP-Leak
    int offset;            // of the first sample in VtltRealtimeData
    int samples;           // per record, one record a second
    bool isSigned;
    const char* unit;
    double step; // unit per sample step
};

inline constexpr VtltSeries kVtltPressure{67, 4, 25, true, "cmH2O", 0.1};
inline constexpr VtltSeries kVtltFlow{65, 54, 25, true, "L/min", 0.1};
inline constexpr VtltSeries kVtltLeak{66, 104, 1, true, "L/min", 0.1};
inline constexpr std::array<VtltSeries, 3> kVtltSeries = {kVtltPressure, kVtltFlow, kVtltLeak};

// The series recorded as `channel`; null for any other channel.
constexpr const VtltSeries* FindVtltSeries(std::uint32_t channel) {
    for (const VtltSeries& series : kVtltSeries)
        if (series.channel == channel)
            return &series;
    return nullptr;
}

// A 16-bit sample of `series`, received or stored, as the device meant it.
constexpr int VtltSampleValue(const VtltSeries& series, std::uint16_t raw) {
    return series.isSigned ? static_cast<int>(static_cast<std::int16_t>(raw)) : static_cast<int>(raw);
}

// True when the channel is a series whose samples are signed.
constexpr bool IsSignedVtltChannel(std::uint32_t channel) {
    const VtltSeries* series = FindVtltSeries(channel);
    return series != nullptr && series->isSigned;
}

// Where unsigned code (filters, min/max groups) holds a signed sample: its
// zero at kVtltHeldZero; the same function brings a held sample back.
inline constexpr int kVtltHeldZero = 32768;
constexpr std::uint16_t VtltHeldSample(std::uint16_t sample) {
    return static_cast<std::uint16_t>(sample ^ kVtltHeldZero);
}

// Sample `i` of `series` in a record's bytes.
constexpr int VtltSampleAt(const unsigned char* record, const VtltSeries& series, int i) {
    const unsigned char* p = record + series.offset + 2 * i;
    return VtltSampleValue(series, static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

static_assert(sizeof(_SysFlag) == 138);
static_assert(sizeof(_System_Config) == 128);
static_assert(sizeof(_SysSetup) == 64);
static_assert(sizeof(VtltRealtimeData) == VtltRealtimeData::kSize);
static_assert(offsetof(VtltRealtimeData, pressure) == kVtltPressure.offset &&
              offsetof(VtltRealtimeData, flow) == kVtltFlow.offset &&
              offsetof(VtltRealtimeData, leak) == kVtltLeak.offset);
static_assert(sizeof(VtltRealtimeData::pressure) == 2 * kVtltPressure.samples &&
              sizeof(VtltRealtimeData::flow) == 2 * kVtltFlow.samples &&
              sizeof(VtltRealtimeData::leak) == 2 * kVtltLeak.samples);

} // namespace QEL::Vtlt::Device
