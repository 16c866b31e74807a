// LegDetect over a ten-hour night (both leg channels of the J8 Pro,
// filtered), fed in one-hour chunks as the leg pass feeds it. Target: under
// 2 s on one core and under 64 MB of memory growth per detector. "night_s"
// is the time of the night, "vs_plain" how many times a plain pass over the
// same samples that takes, "peak_mb" the detector's peak memory growth.
#include "detection/legdetect/CLegDetectorHandle.h"
#include "tools/src/detect-eval/CAllocationMeter.h"
#include "tools/src/detect-eval/CBenchNight.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using QEL::Tools::DetectEval::CAllocationMeter;
using QEL::Tools::DetectEval::CBenchNight;

void DetectNight(benchmark::State& state) {
    CBenchNight night({3342, 3856});
    if (!night.IsReady()) {
        state.SkipWithError("no night");
        return;
    }
    const auto first = night.FilteredBlocks(3342);
    const auto second = night.FilteredBlocks(3856);
    const int rate = night.Source().RateOf(3342);
    const double plain = CBenchNight::PlainSeconds({first, second});
    int movements = 0;
    std::size_t peak = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        QEL::LegDetect::CLegDetectorHandle detector;
        LegDetect_SetParams(detector.get(), 0, rate, 50, 500, 10000, 4, 5000, 90000);
        for (std::size_t i = 0; i < first.size() && i < second.size(); ++i) {
            const std::size_t n = std::min(first[i].size(), second[i].size());
            LegDetect_Analyze(detector.get(), first[i].data(), second[i].data(), static_cast<int>(n));
        }
        LegDetect_GetResult(detector.get(), &movements);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = CAllocationMeter::Peak() - before;
    }
    state.counters["night_s"] = seconds;
    state.counters["vs_plain"] = seconds / plain;
    state.counters["peak_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["movements"] = movements;
}
BENCHMARK(DetectNight)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
