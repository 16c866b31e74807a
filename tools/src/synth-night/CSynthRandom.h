#pragma once
// Small, portable random source (xoshiro256** seeded through splitmix64): the
// same seed gives the same numbers on every platform and library, which the
// standard distributions do not promise.

#include <cstdint>

namespace QEL::Tools::SynthNight {

class CSynthRandom {
public:
    explicit CSynthRandom(std::uint64_t seed, std::uint64_t stream = 0);

    std::uint64_t Next();
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Range(double low, double high) { return low + (high - low) * Uniform(); }
    // Uniform integer in [low, high].
    int Int(int low, int high);
    bool Chance(double probability) { return Uniform() < probability; }
    // Near-normal with mean 0 and deviation 1 (sum of four uniforms): cheap
    // enough for every sample.
    double Normal();
    double Exponential(double mean);

private:
    std::uint64_t m_state[4];
};

} // namespace QEL::Tools::SynthNight
