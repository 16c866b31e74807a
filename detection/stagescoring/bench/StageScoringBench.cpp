// StageScoring over a ten-hour night (J8 Pro: C4-M1 and EOG 2306 and 2562 at
// 250 Hz through their filter chains), fed epoch by epoch as the staging pass
// feeds it, the night's stages decided at the end. Target: under 6 s on one
// core and under 64 MB of memory growth per object. "night_s" is the time of
// the night, "vs_plain" how many times a plain pass over the same samples
// that takes, "peak_mb" the object's peak memory growth.
#include "detection/stagescoring/CStageScorerHandle.h"
#include "tools/src/detect-eval/CAllocationMeter.h"
#include "tools/src/detect-eval/CBenchNight.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using QEL::Tools::DetectEval::CAllocationMeter;
using QEL::Tools::DetectEval::CBenchNight;

constexpr std::uint32_t kChannels[] = {1025, 2306, 2562};
constexpr int kEpoch = 7500;

void StageNight(benchmark::State& state) {
    CBenchNight night({1025, 2306, 2562});
    if (!night.IsReady()) {
        state.SkipWithError("no night");
        return;
    }
    std::vector<std::vector<std::vector<std::uint16_t>>> channels;
    for (std::uint32_t code : kChannels) {
        channels.push_back(night.FilteredBlocks(code));
    }
    const double plain = CBenchNight::PlainSeconds(channels);

    int epochs = 0;
    std::size_t peak = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        QEL::StageScoring::CStageScorerHandle scorer;
        StageScoring_SetSampleRate(scorer.get(), 250, 250, 1200);
        for (std::size_t b = 0; b < channels.front().size(); ++b) {
            std::size_t n = channels[0][b].size();
            for (const auto& channel : channels) {
                n = std::min(n, channel[b].size());
            }
            for (std::size_t at = 0; at < n; at += kEpoch) {
                StageEpochInput epoch{};
                epoch.eegCount = static_cast<int32_t>(std::min<std::size_t>(kEpoch, n - at));
                epoch.eogCount = epoch.eegCount;
                epoch.eeg = channels[0][b].data() + at;
                epoch.eog1 = channels[1][b].data() + at;
                epoch.eog2 = channels[2][b].data() + at;
                StageScoring_GoAnalyze(scorer.get(), epoch);
            }
        }
        StageScoring_GetResult(scorer.get(), &epochs);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = CAllocationMeter::Peak() - before;
    }
    state.counters["night_s"] = seconds;
    state.counters["vs_plain"] = seconds / plain;
    state.counters["peak_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["epochs"] = epochs;
}
BENCHMARK(StageNight)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
