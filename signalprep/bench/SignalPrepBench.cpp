// Throughput of the per-block work on 250 Hz channels, by wall time.
//
// The FIR filters are measured against the machine's own limit, taken in the
// same benchmark: a loop of independent fused multiply-adds on 256-bit vectors
// (the width the filters run at) and, where the processor has them, on 512-bit
// vectors. "of_fma_peak" is the filter's multiply-adds per second (taps per
// sample) over the 256-bit peak: target at least 0.35 for 33 taps and more;
// "of_fma512_peak" the same over the 512-bit peak. The machine is shared, so
// both sides are timed in short slices and the best slice of each counts
// ("mean_samples_per_s" is the plain average over all slices).
// "night_30ch_s" projects the seconds one stage needs for a night of 30
// channels of 8 h (216 million samples); Night30Channels8Hours runs such a
// night through the 33-tap compensation filter: target under 1 s.
// LongStage filters a minute of a 4000 Hz channel through its display stage
// (1617 taps, the time span of the 101 taps at 250 Hz), which the block filter
// sums by fast convolution, against the direct vector sums of the same taps;
// "vs_direct" is how many times faster the block filter is.
#include "detection/analysiscore/CFirKernel.h"
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlock = 250; // one second of a 250 Hz channel
constexpr double kNightSamples = 30.0 * 250.0 * 8.0 * 3600.0;

// Multiply-adds per second of independent chains of fused multiply-adds
// (this file is built with -ffp-contract=fast, so acc * scale + step is one).
#if defined(__x86_64__)
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));

// kChains: at least latency 4 x 2 pipes, and with scale and step within the
// vector registers (16 for AVX2, 32 for AVX-512).
template <typename V, int kChains>
[[gnu::always_inline]] inline double MultiplyAdds(long rounds) {
    constexpr int kLanes = sizeof(V) / sizeof(double);
    V acc[kChains];
    V scale;
    V step;
#pragma GCC unroll 16
    for (int c = 0; c < kChains; ++c) {
#pragma GCC unroll 8
        for (int lane = 0; lane < kLanes; ++lane) {
            acc[c][lane] = c + lane;
            scale[lane] = 0.999999;
            step[lane] = 1e-7;
        }
    }
    const Clock::time_point start = Clock::now();
    for (long r = 0; r < rounds; ++r) {
#pragma GCC unroll 16
        for (int c = 0; c < kChains; ++c) {
            acc[c] = acc[c] * scale + step;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
#pragma GCC unroll 16
    for (int c = 0; c < kChains; ++c) {
        benchmark::DoNotOptimize(acc[c]);
    }
    return rounds * kChains * static_cast<double>(kLanes) / seconds;
}

[[gnu::target("avx2,fma")]] double MultiplyAdds256(long rounds) {
    return MultiplyAdds<Lanes4, 12>(rounds);
}

[[gnu::target("avx512f,fma")]] double MultiplyAdds512(long rounds) {
    return MultiplyAdds<Lanes8, 16>(rounds);
}
#endif

struct Peak {
    double fma256 = 0.0;
    double fma512 = 0.0;
};

// Best of many short slices, right before the filter it is compared with.
Peak MeasurePeak() {
    Peak peak;
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool has256 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool has512 = __builtin_cpu_supports("avx512f");
    for (int slice = 0; slice < 40; ++slice) {
        if (has256) {
            peak.fma256 = std::max(peak.fma256, MultiplyAdds256(20'000));
        }
        if (has512) {
            peak.fma512 = std::max(peak.fma512, MultiplyAdds512(10'000));
        }
    }
#endif
    return peak;
}

std::vector<int> RawSamples(int n) {
    std::vector<int> in(n);
    for (int i = 0; i < n; ++i) {
        in[i] = 4000000 + static_cast<int>(3000.0 * std::sin(i * 0.25) + 500.0 * std::sin(i * 1.7));
    }
    return in;
}

std::vector<unsigned short> StoredSamples(int n) {
    std::vector<unsigned short> in(n);
    for (int i = 0; i < n; ++i) {
        in[i] = static_cast<unsigned short>(32768 + 2000.0 * std::sin(i * 0.3) + 300.0 * std::sin(i * 1.9));
    }
    return in;
}

std::vector<double> Coefficients(int taps) {
    std::vector<double> coeffs(taps);
    int order = taps;
    if (taps == 33 || taps == 71) {
        // The compensation filter and the 50 Hz notch: the fixed tables.
        DataPrep_FirCoeDesign(0.0, 0.0, coeffs.data(), &order, taps == 33 ? 8 : 9);
    } else {
        DataPrep_FirCoeDesign(0.0, 35.0 / 125.0, coeffs.data(), &order, 0);
    }
    return coeffs;
}

constexpr int kCallsPerSlice = 100;

// Times `call` in slices of kCallsPerSlice, one slice per iteration, and
// reports the best and the mean rate of `samplesPerCall`, with the shares of
// the multiply-add peak for `taps` multiply-adds per sample.
template <typename Call>
void RunSlices(benchmark::State& state, int taps, double samplesPerCall, Call call) {
    const Peak peak = MeasurePeak();
    double best = 1e300;
    double total = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int k = 0; k < kCallsPerSlice; ++k) {
            call();
            benchmark::ClobberMemory();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, seconds);
        total += seconds;
    }
    const double perSlice = kCallsPerSlice * samplesPerCall;
    const double rate = perSlice / best;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * perSlice));
    state.counters["samples_per_s"] = rate;
    state.counters["mean_samples_per_s"] = state.iterations() * perSlice / total;
    state.counters["night_30ch_s"] = kNightSamples / rate;
    if (taps > 0 && peak.fma256 > 0.0) {
        state.counters["of_fma_peak"] = rate * taps / peak.fma256;
    }
    if (taps > 0 && peak.fma512 > 0.0) {
        state.counters["of_fma512_peak"] = rate * taps / peak.fma512;
    }
}

void MultiplyAddPeak(benchmark::State& state) {
    Peak peak;
    for (auto _ : state) {
        peak = MeasurePeak();
    }
    state.counters["fma256_G_per_s"] = peak.fma256 / 1e9;
    state.counters["fma512_G_per_s"] = peak.fma512 / 1e9;
}
BENCHMARK(MultiplyAddPeak)->Iterations(1)->UseRealTime();

// The recording path: one second per call, with the previous block's last
// `order` samples in front as the live buffers keep them.
void FilterInt(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    const std::vector<double> coeffs = Coefficients(taps);
    const std::vector<int> in = RawSamples(kBlock + taps);
    std::vector<int> out(in.size());
    int outCount = 0;
    RunSlices(state, taps, kBlock, [&] {
        DataPrep_Filter_Int(in.data(), static_cast<int>(in.size()), coeffs.data(), taps, out.data(),
                            &outCount);
    });
}
BENCHMARK(FilterInt)->Arg(33)->Arg(71)->Arg(101)->UseRealTime();

using StoredFilter = void (*)(const unsigned short* in, int n, const double* coeffs, int order,
                              unsigned short* out);

// The filters over stored samples: the display path and the review program's
// filter, whose last outputs of a block read the block end half a filter earlier.
void FilterStored(benchmark::State& state, StoredFilter filter) {
    const int taps = static_cast<int>(state.range(0));
    const std::vector<double> coeffs = Coefficients(taps);
    const std::vector<unsigned short> in = StoredSamples(kBlock + taps);
    std::vector<unsigned short> out(in.size());
    RunSlices(state, taps, kBlock,
              [&] { filter(in.data(), static_cast<int>(in.size()), coeffs.data(), taps, out.data()); });
}
BENCHMARK_CAPTURE(FilterStored, UnShortFine,
                  [](const unsigned short* in, int n, const double* coeffs, int order, unsigned short* out) {
                      int outCount = 0;
                      DataPrep_Filter_UnShortFine(in, n, coeffs, order, out, &outCount, 1, 32768);
                  })
    ->Arg(33)
    ->Arg(71)
    ->Arg(101)
    ->UseRealTime();
BENCHMARK_CAPTURE(FilterStored, UnShort,
                  [](const unsigned short* in, int n, const double* coeffs, int order, unsigned short* out) {
                      int outCount = 0;
                      DataPrep_Filter_UnShort(in, n, coeffs, order, out, &outCount);
                  })
    ->Arg(33)
    ->Arg(71)
    ->Arg(101)
    ->UseRealTime();

void LongStage(benchmark::State& state) {
    const int rate = 4000;
    const int taps = DataPrep_TapsAtRate(101, rate);
    std::vector<double> coeffs(static_cast<size_t>(taps));
    int order = taps;
    DataPrep_FirCoeDesign(0.0, 35.0 / (rate / 2.0), coeffs.data(), &order, 0);
    const int outputs = 60 * rate;
    const std::vector<unsigned short> in = StoredSamples(outputs + taps);
    std::vector<unsigned short> out(in.size());
    std::vector<double> centred(in.begin(), in.end());
    std::vector<double> sums(static_cast<size_t>(outputs));
    const QEL::AnalysisCore::CFirKernel direct(coeffs.data(), taps,
                                               QEL::AnalysisCore::FirTapOrder::NewestFirst);
    double fast = 1e300;
    double plain = 1e300;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        int outCount = 0;
        DataPrep_Filter_UnShortFine(in.data(), static_cast<int>(in.size()), coeffs.data(), taps, out.data(),
                                    &outCount, 1, 32768);
        benchmark::ClobberMemory();
        fast = std::min(fast, std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        direct.Run(centred.data(), outputs, sums.data());
        benchmark::ClobberMemory();
        plain = std::min(plain, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["taps"] = taps;
    state.counters["fast_ms"] = fast * 1e3;
    state.counters["direct_ms"] = plain * 1e3;
    state.counters["vs_direct"] = plain / fast;
}
BENCHMARK(LongStage)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// 30 channels of 8 h through the compensation filter, second by second as the
// live buffers feed it, the previous second's last 33 samples in front of
// every block. Three nights; night_s is the best, night_mean_s the mean.
void Night30Channels8Hours(benchmark::State& state) {
    constexpr int kChannels = 30;
    constexpr int kSeconds = 8 * 3600;
    constexpr int kNights = 3;
    const std::vector<double> coeffs = Coefficients(33);
    const int order = static_cast<int>(coeffs.size());
    // One channel's night, read by every channel: 29 MB in, 29 MB out.
    const std::vector<int> night = RawSamples(kSeconds * kBlock + order);
    std::vector<int> filtered(static_cast<size_t>(kSeconds) * kBlock);
    int outCount = 0;
    double best = 1e300;
    double total = 0.0;
    for (auto _ : state) {
        for (int n = 0; n < kNights; ++n) {
            const Clock::time_point start = Clock::now();
            for (int channel = 0; channel < kChannels; ++channel) {
                for (int second = 0; second < kSeconds; ++second) {
                    const size_t at = static_cast<size_t>(second) * kBlock;
                    DataPrep_Filter_Int(night.data() + at, kBlock + order, coeffs.data(), order,
                                        filtered.data() + at, &outCount);
                }
                benchmark::DoNotOptimize(filtered.data());
                benchmark::ClobberMemory();
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            best = std::min(best, seconds);
            total += seconds;
        }
    }
    state.counters["night_s"] = best;
    state.counters["night_mean_s"] = total / kNights;
    state.counters["samples_per_s"] = kNightSamples / best;
}
BENCHMARK(Night30Channels8Hours)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void RemoveDcAndConvert(benchmark::State& state) {
    const std::vector<int> in = RawSamples(kBlock);
    std::vector<int> centred(kBlock);
    std::vector<unsigned short> stored(kBlock);
    QEL::SignalPrep::CDealParaHandle dc;
    RunSlices(state, 0, kBlock, [&] {
        DataPrep_RemoveDCNew(770, in.data(), centred.data(), kBlock, dc.get());
        DataPrep_IntConvertUnShort(770, centred.data(), stored.data(), kBlock);
    });
}
BENCHMARK(RemoveDcAndConvert)->UseRealTime();

} // namespace
