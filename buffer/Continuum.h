#pragma once
// A gap-free stretch of a recording: device-time milliseconds of its first and
// of its last stored second (the last second's own start).

#include <cstdint>

namespace QEL::VY7::Buffer {

struct Continuum {
    std::int32_t start = 0;
    std::int32_t end = 0;

    bool operator==(const Continuum&) const = default;
};

} // namespace QEL::VY7::Buffer
