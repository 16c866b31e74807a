// Throughput of the per-block work on one 250 Hz channel, in samples per
// second. Target: a night (8 h) of 30 channels, 216 million samples, through
// each stage in under 1 s on one core. The "night_30ch_s" counter projects
// the seconds one stage needs for such a night.
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 250; // one second of a 250 Hz channel
constexpr double kNightSamples = 30.0 * 250.0 * 8.0 * 3600.0;

std::vector<int> RawBlock(int n) {
    std::vector<int> in(n);
    for (int i = 0; i < n; ++i) {
        in[i] = 4000000 + static_cast<int>(3000.0 * std::sin(i * 0.25));
    }
    return in;
}

void Report(benchmark::State& state, int samplesPerIteration) {
    state.SetItemsProcessed(state.iterations() * samplesPerIteration);
    state.counters["samples_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * samplesPerIteration, benchmark::Counter::kIsRate);
    // Nights processed per second, inverted: seconds per night.
    state.counters["night_30ch_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * samplesPerIteration / kNightSamples,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FilterIntCompensation(benchmark::State& state) {
    std::vector<double> coeffs(33);
    int order = 0;
    DataPrep_FirCoeDesign(0, 0, coeffs.data(), &order, 8);
    const std::vector<int> in = RawBlock(kBlock + order);
    std::vector<int> out(in.size());
    int outCount = 0;
    for (auto _ : state) {
        DataPrep_Filter_Int(in.data(), static_cast<int>(in.size()), coeffs.data(), order, out.data(),
                            &outCount);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, kBlock);
}
BENCHMARK(FilterIntCompensation);

void FilterUnShortDisplay(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    std::vector<double> coeffs(order);
    int taps = order;
    DataPrep_FirCoeDesign(0.0, 35.0 / 125.0, coeffs.data(), &taps, 0);
    std::vector<unsigned short> in(kBlock + order);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<unsigned short>(32768 + 2000.0 * std::sin(i * 0.3));
    }
    std::vector<unsigned short> out(in.size());
    int outCount = 0;
    for (auto _ : state) {
        DataPrep_Filter_UnShortFine(in.data(), static_cast<int>(in.size()), coeffs.data(), order, out.data(),
                                    &outCount, 1, 32768);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, kBlock);
}
BENCHMARK(FilterUnShortDisplay)->Arg(71)->Arg(101);

void RemoveDcAndConvert(benchmark::State& state) {
    const std::vector<int> in = RawBlock(kBlock);
    std::vector<int> centred(kBlock);
    std::vector<unsigned short> stored(kBlock);
    QEL::SignalPrep::CDealParaHandle dc;
    for (auto _ : state) {
        DataPrep_RemoveDCNew(770, in.data(), centred.data(), kBlock, dc.get());
        DataPrep_IntConvertUnShort(770, centred.data(), stored.data(), kBlock);
        benchmark::DoNotOptimize(stored.data());
    }
    Report(state, kBlock);
}
BENCHMARK(RemoveDcAndConvert);

} // namespace
