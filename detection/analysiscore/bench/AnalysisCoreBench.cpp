// Cost of designing a filter: done once per channel set-up or rule change, so
// anything well under a millisecond is fine.
//
// The FIR kernel over a page (30 s at 250 Hz) against its own plain scalar
// form timed in the same run: "vs_plain" is how many times faster Run is.
//
// The rate converter over a minute of stored samples (as the ECG pass's
// reads and the eye-movement pass's hours hand it) at the rate pairs the
// passes meet, against the plain filter of the same taps (one output after
// another, each sum in tap order) timed in the same run: "vs_plain" is the
// polyphase build's gain.
#include "detection/analysiscore/AnalysisCore.h"
#include "detection/analysiscore/CFirKernel.h"
#include "detection/analysiscore/CRateConverter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using QEL::AnalysisCore::CFirKernel;
using QEL::AnalysisCore::CRateConverter;
using QEL::AnalysisCore::FirFolding;
using QEL::AnalysisCore::FirTapOrder;
using QEL::AnalysisCore::RateSums;

void DesignBandPass(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    std::vector<double> coeffs(order);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalysisCore_DesignFir(0.004, 0.28, order, coeffs.data(), 0));
    }
}
BENCHMARK(DesignBandPass)->Arg(101)->Arg(255);

constexpr int kPage = 7500;

template <typename Pass>
double SecondsPerPass(Pass pass, int passes) {
    const Clock::time_point start = Clock::now();
    for (int p = 0; p < passes; ++p) {
        pass();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / passes;
}

// Arguments: taps, 1 for folded sums (symmetric taps) or 0 for tap order.
void FirKernelPage(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const FirFolding folding = state.range(1) != 0 ? FirFolding::WhereSymmetric : FirFolding::Never;
    std::vector<double> coeffs(taps);
    AnalysisCore_DesignFir(0.0, 0.28, taps, coeffs.data(), 0);
    std::vector<double> x(kPage + taps - 1);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 2000.0 * std::sin(i * 0.3) + 300.0 * std::sin(i * 1.9);
    }
    std::vector<double> out(kPage);
    const CFirKernel kernel(coeffs.data(), taps, FirTapOrder::NewestFirst, folding);
    const auto plainPass = [&] {
        kernel.RunPlain(x.data(), kPage, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    };
    const auto vectorPass = [&] {
        kernel.Run(x.data(), kPage, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    };
    const double plainSeconds = SecondsPerPass(plainPass, 20);
    const double vectorReference = SecondsPerPass(vectorPass, 20);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        vectorPass();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["samples_per_s"] = state.iterations() * static_cast<double>(kPage) / seconds;
    state.counters["vs_plain"] = plainSeconds / vectorReference;
}
BENCHMARK(FirKernelPage)->ArgsProduct({{33, 71, 101}, {1, 0}})->ArgNames({"taps", "folded"})->UseRealTime();

// Arguments: the rate converted from and the rate converted to.
void RateConverterMinute(benchmark::State& state) {
    const int from = static_cast<int>(state.range(0));
    const int to = static_cast<int>(state.range(1));
    std::vector<std::uint16_t> x(static_cast<std::size_t>(from) * 60);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / from;
        x[i] = static_cast<std::uint16_t>(32768.0 + 8000.0 * std::sin(t * 7.3) + 900.0 * std::sin(t * 301.0));
    }
    const CRateConverter converter(from, to);
    std::vector<std::uint16_t> out;
    const auto pass = [&](RateSums sums) {
        return [&, sums] {
            converter.Run(x.data(), x.size(), out, sums);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        };
    };
    const double plainSeconds = SecondsPerPass(pass(RateSums::Plain), 5);
    const double polyphaseReference = SecondsPerPass(pass(RateSums::Widest), 5);
    const auto polyphase = pass(RateSums::Widest);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        polyphase();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["outputs_per_s"] = state.iterations() * static_cast<double>(out.size()) / seconds;
    state.counters["vs_plain"] = plainSeconds / polyphaseReference;
}
BENCHMARK(RateConverterMinute)
    ->Args({4000, 2000})
    ->Args({4000, 250})
    ->Args({256, 250})
    ->Args({250, 256})
    ->Args({500, 200})
    ->ArgNames({"from", "to"})
    ->UseRealTime();

} // namespace
