#include "foundation/utility/CRandom.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <random>

namespace QEL::Util {

namespace {

// Process-wide mixing state; every call steps it. Atomic so concurrent callers
// neither race nor lose steps.
std::atomic<std::uint32_t> randomState{0x2F6B3A91u};

std::uint32_t TickCountMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

std::uint32_t NextState(std::uint32_t state, int result) {
    std::uint32_t s = state * ~static_cast<std::uint32_t>(result) + 2u;
    return s == 0 ? 2u : s;
}

} // namespace

CRandom::CRandom() = default;
CRandom::~CRandom() = default;

int CRandom::GetRandom(int low, int high) {
    std::uint32_t state = randomState.load();
    std::uint32_t seed = TickCountMs() * state * static_cast<std::uint32_t>(std::time(nullptr));
    // A generator local to the call replaces the shared C generator: same
    // 0..32767 range, no shared state between threads.
    std::mt19937 generator(seed);
    int v = static_cast<int>(generator() >> 17);
    double value = static_cast<double>(low) +
                   (static_cast<double>(high) - static_cast<double>(low)) * static_cast<double>(v) / 32768.0;
    int result = static_cast<int>(value);
    while (!randomState.compare_exchange_weak(state, NextState(state, result))) {
    }
    return result;
}

} // namespace QEL::Util
