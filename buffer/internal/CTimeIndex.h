#pragma once
// The per-second device and local time indexes of an open recording and the
// gap-free stretches (continuums) built over the device index.

#include "buffer/Continuum.h"

#include <cstdint>
#include <vector>

namespace QEL::VY7::Buffer::internal {

class CTimeIndex {
public:
    static constexpr int kGapMs = 2000;

    std::vector<std::int32_t>& Device() { return mDevice; }
    std::vector<std::int32_t>& Local() { return mLocal; }
    std::vector<Continuum>& Continuums() { return mContinuums; }
    const std::vector<std::int32_t>& Device() const { return mDevice; }
    const std::vector<std::int32_t>& Local() const { return mLocal; }
    const std::vector<Continuum>& Continuums() const { return mContinuums; }

    void Clear();
    // Makes the device index rise by 1000 ms per second within each stretch and
    // appends the stretches (the list is not emptied first).
    void AdjustTime();
    // Extends the stretches over the seconds written since the last call.
    void UpdateTimeContinuum();

    // Position of the first entry at or after ms; -1 when none.
    static int FirstAtOrAfter(const std::vector<std::int32_t>& index, std::int32_t ms);
    // Position of the last entry at or before ms; -1 when none.
    static int LastAtOrBefore(const std::vector<std::int32_t>& index, std::int32_t ms);

private:
    std::vector<std::int32_t> mDevice;
    std::vector<std::int32_t> mLocal;
    std::vector<Continuum> mContinuums;
};

} // namespace QEL::VY7::Buffer::internal
