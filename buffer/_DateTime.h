#pragma once
// The 8-byte calendar date of recording heads. Invalid dates carry 0xFFFF in
// `year`, 255 in the next five fields and 254 in `dayOfWeek`.

#include <cstdint>

namespace QEL::VY7::Buffer {

struct _DateTime {
    static constexpr int kSize = 8;

    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t dayOfWeek = 0; // 0 Sunday .. 6 Saturday; never read

    bool operator==(const _DateTime&) const = default;
};

} // namespace QEL::VY7::Buffer
