/*
 * Decodes samples of the 24-bit frame and returns used records to their pool.
 */
#include "comm/devproto/CVY7EEGECGData24.h"

#include "comm/devproto/CCommBuffer.h"

namespace QEL::Comm {
template class CCommBuffer<VY7::CVY7EEGECGData24>;
}

namespace QEL::Comm::VY7 {

CVY7EEGECGData24::CVY7EEGECGData24() = default;

std::int32_t CVY7EEGECGData24::GetSample(int position) const {
    if (position < 0 || position >= kSampleCount)
        return 0;
    // Samples follow the two counter bytes; position 15 starts at 47 and ends at 49, the last
    // content byte.
    const int at = 2 + 3 * position;
    std::uint32_t raw = static_cast<std::uint32_t>(content[at]) |
                        (static_cast<std::uint32_t>(content[at + 1]) << 8) |
                        (static_cast<std::uint32_t>(content[at + 2]) << 16);
    // Extends the sign from bit 23: FF FF FF becomes -1.
    if ((raw & 0x800000u) != 0)
        raw |= 0xFF000000u;
    return static_cast<std::int32_t>(raw);
}

void CVY7EEGECGData24::Deallocate() {
    // Takes a reference again before the record enters the pool.
    Retain();
    CCommBuffer<CVY7EEGECGData24>::GetInstance()->ReleaseBuffer(this);
}

} // namespace QEL::Comm::VY7
