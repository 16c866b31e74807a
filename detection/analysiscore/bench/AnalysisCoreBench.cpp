// Cost of designing a filter: done once per channel set-up or rule change, so
// anything well under a millisecond is fine.
#include "detection/analysiscore/AnalysisCore.h"

#include <benchmark/benchmark.h>

#include <vector>

static void DesignBandPass(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    std::vector<double> coeffs(order);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalysisCore_DesignFir(0.004, 0.28, order, coeffs.data(), 0));
    }
}
BENCHMARK(DesignBandPass)->Arg(101)->Arg(255);
