// SnoreDetect over a ten-hour night (the snore channel at 50 Hz through its
// filter chain), fed in one-hour blocks as the snore pass feeds it. Target:
// under 1 s on one core and under 64 MB of memory growth per detector.
// "night_s" is the time of the night, "vs_plain" how many times a plain pass
// over the same samples that takes, "peak_mb" the detector's peak memory
// growth.
#include "foundation/devicemodels/DeviceModels.h"
#include "detection/snoredetect/CSnoreDetectorHandle.h"
#include "tools/src/detect-eval/CAllocationMeter.h"
#include "tools/src/detect-eval/CBenchNight.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using QEL::Tools::DetectEval::CAllocationMeter;
using QEL::Tools::DetectEval::CBenchNight;

void DetectNight(benchmark::State& state) {
    CBenchNight night({18});
    if (!night.IsReady()) {
        state.SkipWithError("no night");
        return;
    }
    const std::vector<std::vector<std::uint16_t>> blocks = night.FilteredBlocks(18);
    const double plain = CBenchNight::PlainSeconds({blocks});
    int events = 0;
    std::size_t peak = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        QEL::SnoreDetect::CSnoreDetectorHandle detector;
        SnoreDetect_SetParams(detector.get(), kDeviceJ8Pro, 18, night.Source().RateOf(18), 50);
        const SnoreEvent* results = nullptr;
        for (const auto& block : blocks) {
            SnoreDetect_Analyze(detector.get(), block.data(), static_cast<int>(block.size()), &results,
                                &events);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = CAllocationMeter::Peak() - before;
    }
    state.counters["night_s"] = seconds;
    state.counters["vs_plain"] = seconds / plain;
    state.counters["peak_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["events"] = events;
}
BENCHMARK(DetectNight)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
