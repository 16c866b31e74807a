#pragma once
// The 24-bit EEG/ECG frame (0xBF42): a packet counter and 16 samples of three
// bytes (least significant first). Sample i belongs to the channel at
// position i of the client's channel configuration; code 0 carries none.
//
// Posted with 6229; the receiver must Release it exactly once.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CReferenceCounted.h"

#include <cstdint>

namespace QEL::Comm::VY7 {

class CIVY7Client;

class DEVPROTO_EXPORT CVY7EEGECGData24 : public QEL::Util::CReferenceCounted {
public:
    static constexpr std::uint16_t kCommand = 0xBF42;
    static constexpr int kContentLength = 50;
    static constexpr int kSampleCount = 16;

    CVY7EEGECGData24();

    std::uint16_t GetCounter() const { return static_cast<std::uint16_t>(content[0] | (content[1] << 8)); }
    // Sample at position 0 to 15 as a signed 24-bit value; 0 outside.
    std::int32_t GetSample(int position) const;

    CIVY7Client* client = nullptr;
    unsigned char content[kContentLength] = {};

protected:
    void Deallocate() override;
};

} // namespace QEL::Comm::VY7
