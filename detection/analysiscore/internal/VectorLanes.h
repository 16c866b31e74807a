#pragma once
// Vectors of doubles through GCC's vector extensions (Clang has them too): the
// same source gives SSE2 code in the baseline build and AVX2 code in a
// function marked [[gnu::target("avx2")]]. Shared by the vector builds of
// AnalysisCore's sums; include it only from a source file.

#include <cstring>

namespace QEL::AnalysisCore::Lanes {

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

template <typename V>
constexpr int kLanes = sizeof(V) / sizeof(double);

// The helpers below are always inlined, so the ABI for passing AVX vectors,
// of which GCC warns when it compiles them for the baseline, never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V>
[[gnu::always_inline]] inline V Load(const double* from) {
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline V Splat(double value) {
    V v;
#pragma GCC unroll 8
    for (int i = 0; i < kLanes<V>; ++i) {
        v[i] = value;
    }
    return v;
}

// Whether the processor runs the AVX2 builds.
inline bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace QEL::AnalysisCore::Lanes
