// Eye-movement detection over a 10-hour night of two 250 Hz EOG channels
// (9,000,000 samples each), fed in 30-s blocks and then analysed.
// Target: under 2 s on one core. "night_s" is the time of one whole night.
#include "detection/analysiscore/AnalysisCore.h"
#include "eogdetect/CEogDetectorHandle.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 7500;
constexpr int kNightSamples = 10 * 3600 * 250;

void DetectNight(benchmark::State& state) {
    std::vector<double> coefficients(101);
    AnalysisCore_DesignFir(0.004, 0.28, 101, coefficients.data(), 0);
    // Background activity with a burst of mirrored movements every 10 s.
    std::vector<unsigned short> eog1(kBlock);
    std::vector<unsigned short> eog2(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        double v = 80.0 * std::sin(i * 0.37) + 50.0 * std::sin(i * 0.051);
        const int inBurst = i % 2500;
        if (inBurst > 300 && inBurst < 500) {
            v += 2500.0 * std::sin((inBurst - 300) * 3.14159 / 100.0);
        }
        eog1[i] = static_cast<unsigned short>(32768 + std::lround(v));
        eog2[i] = static_cast<unsigned short>(32768 - std::lround(v));
    }
    int events = 0;
    for (auto _ : state) {
        QEL::EogDetect::CEogDetectorHandle detector;
        Ana_EOG_SetThresh(detector.get(), 250, coefficients.data(), 101);
        for (int fed = 0; fed < kNightSamples; fed += kBlock) {
            Ana_EOG_GoAnalyze(detector.get(), eog1.data(), eog2.data(), kBlock);
        }
        int count = 0;
        benchmark::DoNotOptimize(Ana_EOG_GetResult(detector.get(), &count));
        events = count;
    }
    state.counters["night_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["events"] = events;
    state.counters["samples_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kNightSamples * 2, benchmark::Counter::kIsRate);
}
BENCHMARK(DetectNight)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
