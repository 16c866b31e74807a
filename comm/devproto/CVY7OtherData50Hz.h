#pragma once
// The 50 Hz frame (0xBF43): a packet counter and one sample each of flow (6),
// snore (18), chest (7), abdomen (8), pulse (12), flow-T (26) and sound (27).
//
// Posted with 6232; the receiver must Release it exactly once.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CReferenceCounted.h"

#include <cstdint>

namespace QEL::Comm::VY7 {

class CIVY7Client;

class DEVPROTO_EXPORT CVY7OtherData50Hz : public QEL::Util::CReferenceCounted {
public:
    static constexpr std::uint16_t kCommand = 0xBF43;
    static constexpr int kContentLength = 16;
    static constexpr int kSampleCount = 7;
    // Channel code of each sample position.
    static constexpr std::uint16_t kChannels[kSampleCount] = {6, 18, 7, 8, 12, 26, 27};

    CVY7OtherData50Hz();

    std::uint16_t GetCounter() const { return U16(0); }
    // Sample at position 0 to 6; 0 outside.
    std::uint16_t GetSample(int position) const {
        return position >= 0 && position < kSampleCount ? U16(2 + 2 * position) : 0;
    }

    CIVY7Client* client = nullptr;
    unsigned char content[kContentLength] = {};

protected:
    void Deallocate() override;

private:
    std::uint16_t U16(int offset) const {
        return static_cast<std::uint16_t>(content[offset] | (content[offset + 1] << 8));
    }
};

} // namespace QEL::Comm::VY7
