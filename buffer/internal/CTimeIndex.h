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

    std::vector<std::int32_t>& Device() { return m_device; }
    std::vector<std::int32_t>& Local() { return m_local; }
    std::vector<Continuum>& Continuums() { return m_continuums; }
    const std::vector<std::int32_t>& Device() const { return m_device; }
    const std::vector<std::int32_t>& Local() const { return m_local; }
    const std::vector<Continuum>& Continuums() const { return m_continuums; }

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
    std::vector<std::int32_t> m_device;
    std::vector<std::int32_t> m_local;
    std::vector<Continuum> m_continuums;
};

} // namespace QEL::VY7::Buffer::internal
