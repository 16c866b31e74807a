// CRC-16 throughput over device frames of typical sizes.
// Figure to beat (release build, one core): 300 MB/s or more for 1 KiB frames.

#include "foundation/utility/CCRC.h"

#include <benchmark/benchmark.h>

#include <vector>

using QEL::Util::CCRC;

static void BM_CRC1021H(benchmark::State& state) {
    std::vector<unsigned char> frame(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>(i * 31);
    for (auto _ : state)
        benchmark::DoNotOptimize(CCRC::GetCRC1021H(frame.data(), static_cast<int>(frame.size()), 0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC1021H)->Arg(64)->Arg(1024)->Arg(65536);
