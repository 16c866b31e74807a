/*
 * Turns a seed and a stream number into a repeatable sequence, from which the integer, near-normal
 * and exponential draws are derived. Every draw advances the one shared state, so the order of
 * calls decides the values.
 */
#include "tools/src/synth-night/CSynthRandom.h"

#include <cmath>

namespace QEL::Tools::SynthNight {

namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

CSynthRandom::CSynthRandom(std::uint64_t seed, std::uint64_t stream) {
    // Stream 0 leaves the seed as it is; other streams start the same seed from a different state.
    std::uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ULL);
    for (auto& s : m_state)
        s = SplitMix(x);
}

std::uint64_t CSynthRandom::Next() {
    const std::uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
}

int CSynthRandom::Int(int low, int high) {
    // An empty or single-value range draws nothing, so the sequence does not advance.
    if (high <= low)
        return low;
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(Next() % span);
}

double CSynthRandom::Normal() {
    // Four uniforms have variance 4/12; scale to 1.
    const double sum = Uniform() + Uniform() + Uniform() + Uniform();
    // The sum has mean 2 and variance 1/3, hence the factor √3; results stay within about ±3.46.
    return (sum - 2.0) * 1.7320508075688772;
}

double CSynthRandom::Exponential(double mean) {
    // Uniform() can be 0 but not 1, so the logarithm's argument is never 0.
    return -mean * std::log(1.0 - Uniform());
}

} // namespace QEL::Tools::SynthNight
