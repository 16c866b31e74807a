// Generating a whole night of the J8 Pro: planning and drawing every sample of
// 8 hours in memory. Figure to beat: under 10 s on one core.

#include "tools/src/synth-night/CNightGenerator.h"

#include <benchmark/benchmark.h>

namespace {

using namespace QEL::Tools::SynthNight;

void EightHourJ8ProNight(benchmark::State& state) {
    SynthOptions options;
    options.hours = 8.0;
    options.seed = 1;
    options.ahi = 20;
    options.plmi = 15;
    std::uint64_t samples = 0;
    for (auto _ : state) {
        CNightGenerator generator(options);
        generator.Prepare();
        generator.Render([&](int, const std::vector<std::vector<std::uint16_t>>& second) {
            for (const auto& channel : second)
                samples += channel.size();
            benchmark::DoNotOptimize(second.data());
            return true;
        });
    }
    state.counters["seconds_per_night"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(EightHourJ8ProNight)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
