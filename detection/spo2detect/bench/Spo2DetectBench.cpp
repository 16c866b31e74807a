// Spo2Detect over a ten-hour night (SpO2 once a second, raw), fed in one-hour
// blocks as the SpO2 pass feeds it. Target: under 0.2 s on one core and under
// 64 MB of memory growth per detector. "night_s" is the time of the night,
// "vs_plain" how many times a plain pass over the same samples that takes,
// "peak_mb" the detector's peak memory growth.
#include "detection/spo2detect/CSpo2DetectorHandle.h"
#include "tools/src/detect-eval/CAllocationMeter.h"
#include "tools/src/detect-eval/CBenchNight.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using QEL::Tools::DetectEval::CAllocationMeter;
using QEL::Tools::DetectEval::CBenchNight;

void DetectNight(benchmark::State& state) {
    CBenchNight night({21});
    if (!night.IsReady()) {
        state.SkipWithError("no night");
        return;
    }
    const std::vector<std::vector<std::uint16_t>> blocks = night.RawBlocks(21);
    const double plain = CBenchNight::PlainSeconds({blocks});
    int events = 0;
    std::size_t peak = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        QEL::Spo2Detect::CSpo2DetectorHandle detector;
        Spo2Detect_SetParams(detector.get(), 1, 4, 180000, 5000);
        for (const auto& block : blocks) {
            Spo2Detect_PutData(detector.get(), block.data(), static_cast<int>(block.size()));
        }
        events = Spo2Detect_GetResult(detector.get())->count;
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
