#pragma once
// Sample times from a sample rate, in one integer expression: the time of
// sample i is start + i * 1000 / rate (64-bit, rounded toward minus
// infinity), never a sum of truncated 1000 / rate steps, so that rates above
// 1000 Hz or not dividing 1000 keep their place. For rates dividing 1000 it
// is start + i * (1000 / rate).

#include <cstdint>

namespace QEL::VY7::Common::internal {

class CSampleClock {
public:
    // Milliseconds from `startMs` to sample `index`; 0 without a rate.
    static std::int64_t Offset(std::int64_t index, int rate) {
        if (rate <= 0)
            return 0;
        const std::int64_t scaled = index * 1000;
        std::int64_t quotient = scaled / rate;
        if (scaled % rate != 0 && scaled < 0)
            --quotient;
        return quotient;
    }
    static int TimeOf(int startMs, std::int64_t index, int rate) {
        return static_cast<int>(startMs + Offset(index, rate));
    }
    // The two spacings consecutive samples can have (equal when rate divides 1000).
    static int ShortStep(int rate) { return rate > 0 ? 1000 / rate : 0; }
    static int LongStep(int rate) { return rate > 0 ? (1000 + rate - 1) / rate : 0; }
};

} // namespace QEL::VY7::Common::internal
