#include "tools/src/vy7-recorder/CSyntheticSignals.h"

namespace QEL::Tools::Vy7Sim {

namespace {

// A triangle wave in integers: exact on every platform, easy to check.
std::int32_t Triangle(std::uint64_t index, std::uint64_t period, std::int32_t amplitude) {
    const std::uint64_t phase = index % period;
    const std::uint64_t half = period / 2;
    const std::int64_t rising =
        phase < half ? static_cast<std::int64_t>(phase) : static_cast<std::int64_t>(period - phase);
    return static_cast<std::int32_t>(rising * 2 * amplitude / static_cast<std::int64_t>(period) -
                                     amplitude / 2);
}

} // namespace

std::int32_t CSyntheticSignals::Eeg24(int position, std::uint64_t sampleIndex) {
    // Each position its own frequency (about 1 to 16 Hz at 250 Hz) and a small ramp.
    const std::uint64_t period = 250 / static_cast<std::uint64_t>(position + 1) + 2;
    return Triangle(sampleIndex + static_cast<std::uint64_t>(position) * 7, period,
                    200000 + position * 1000) +
           static_cast<std::int32_t>(sampleIndex % 97);
}

std::uint16_t CSyntheticSignals::Slow50(int position, std::uint64_t sampleIndex) {
    const std::uint64_t period = 100 + static_cast<std::uint64_t>(position) * 50; // 2 to 8 s breaths
    return static_cast<std::uint16_t>(32768 + Triangle(sampleIndex, period, 20000 + position * 500));
}

std::uint16_t CSyntheticSignals::Eeg16(int index, std::uint64_t frameIndex) {
    return static_cast<std::uint16_t>((frameIndex * 80 + static_cast<std::uint64_t>(index)) * 2654435761u >>
                                      7);
}

} // namespace QEL::Tools::Vy7Sim
