// BadDataDetect over one channel of a ten-hour night (C4-M1 at 250 Hz, raw,
// with the night's planted artefacts), fed in one-hour blocks as the bad-data
// pass feeds it. Target: under 0.5 s per channel on one core and under 64 MB
// of memory growth per detector. "night_s" is the time of the channel's
// night, "vs_plain" how many times a plain pass over the same samples that
// takes, "peak_mb" the detector's peak memory growth.
#include "detection/baddatadetect/CBadDataDetectorHandle.h"
#include "tools/src/detect-eval/CAllocationMeter.h"
#include "tools/src/detect-eval/CBenchNight.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using QEL::Tools::DetectEval::CAllocationMeter;
using QEL::Tools::DetectEval::CBenchNight;

constexpr std::uint32_t kChannel = 1025;

void DetectChannelNight(benchmark::State& state) {
    CBenchNight night({kChannel});
    if (!night.IsReady()) {
        state.SkipWithError("no night");
        return;
    }
    const std::vector<std::vector<std::uint16_t>> blocks = night.RawBlocks(kChannel);
    const double plain = CBenchNight::PlainSeconds({blocks});
    int events = 0;
    std::size_t peak = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        QEL::BadDataDetect::CBadDataDetectorHandle detector;
        BadDataDetect_SetThresh(detector.get(), night.Source().RateOf(kChannel), 400, 2);
        events = 0;
        for (const auto& block : blocks) {
            int n = 0;
            BadDataDetect_Analyze(detector.get(), block.data(), static_cast<int>(block.size()), &n);
            events += n;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = CAllocationMeter::Peak() - before;
    }
    state.counters["night_s"] = seconds;
    state.counters["vs_plain"] = seconds / plain;
    state.counters["peak_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["events"] = events;
}
BENCHMARK(DetectChannelNight)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
