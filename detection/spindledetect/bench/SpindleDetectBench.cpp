// SpindleDetect over a ten-hour night (J8 Pro: C4-M1 at 250 Hz through its filter
// chain), fed in 30-s pieces with the pass's 0.5-35 Hz coefficients as its
// pass feeds it. Target: under 4 s on one core and under 64 MB of memory growth
// per detector. "night_s" is the time of the night, "vs_plain" how many
// times a plain pass over the same samples that takes, "peak_mb" the
// detector's peak memory growth.
#include "detection/analysiscore/AnalysisCore.h"
#include "detection/spindledetect/CSpindleDetectorHandle.h"
#include "tools/src/detect-eval/CAllocationMeter.h"
#include "tools/src/detect-eval/CBenchNight.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using QEL::Tools::DetectEval::CAllocationMeter;
using QEL::Tools::DetectEval::CBenchNight;

constexpr std::uint32_t kEeg = 1025;

void DetectNight(benchmark::State& state) {
    CBenchNight night({kEeg});
    if (!night.IsReady()) {
        state.SkipWithError("no night");
        return;
    }
    const std::vector<std::vector<std::vector<std::uint16_t>>> channels = {night.FilteredBlocks(kEeg)};
    const double plain = CBenchNight::PlainSeconds(channels);
    const int piece = 30 * night.Source().RateOf(kEeg);
    std::vector<double> coeffs(255, 0.0);
    AnalysisCore_DesignFir(0.004, 0.28, 255, coeffs.data(), 0);

    int events = 0;
    std::size_t peak = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        QEL::SpindleDetect::CSpindleDetectorHandle detector;
        SpindleDetect_SetThresh(detector.get(), 250, coeffs.data(), 255);
        for (const std::vector<std::uint16_t>& block : channels.front()) {
            for (std::size_t at = 0; at + piece <= block.size(); at += static_cast<std::size_t>(piece)) {
                SpindleDetect_GoAnalyze(detector.get(), block.data() + at, piece);
            }
        }
        SpindleDetect_GetResult(detector.get(), &events);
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
