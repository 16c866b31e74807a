#pragma once
// The 16-bit EEG/ECG frame (0xBF40): Channels x Samples unsigned 16-bit
// values (16 x 5 on the wire). Delivered, not interpreted by the suite.
//
// Posted with 6228; the receiver must Release it exactly once.

#include "comm/devproto/CCommBuffer.h"
#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CReferenceCounted.h"

#include <cstdint>

namespace QEL::Comm::VY7 {

class CIVY7Client;

template <typename T, int Channels, int Samples>
class DEVPROTO_EXPORT CVY7EEGECGData : public QEL::Util::CReferenceCounted {
public:
    static constexpr std::uint16_t kCommand = 0xBF40;
    static constexpr int kValueCount = Channels * Samples;
    static constexpr int kContentLength = kValueCount * static_cast<int>(sizeof(T));

    CVY7EEGECGData() = default;

    // Value at index 0 to kValueCount - 1 (little-endian); 0 outside.
    T GetValue(int index) const {
        if (index < 0 || index >= kValueCount)
            return 0;
        std::uint64_t value = 0;
        for (int b = static_cast<int>(sizeof(T)) - 1; b >= 0; --b)
            value = (value << 8) | content[index * static_cast<int>(sizeof(T)) + b];
        return static_cast<T>(value);
    }

    CIVY7Client* client = nullptr;
    unsigned char content[kContentLength] = {};

protected:
    void Deallocate() override {
        Retain();
        CCommBuffer<CVY7EEGECGData>::GetInstance()->ReleaseBuffer(this);
    }
};

// The one shape the recorders send.
using CVY7EEGECGData16 = CVY7EEGECGData<unsigned short, 16, 5>;

} // namespace QEL::Comm::VY7
