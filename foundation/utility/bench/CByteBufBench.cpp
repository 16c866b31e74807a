// Speed of the byte buffer on the frame paths: little-endian reads of a
// received block and writes into a growing frame.
// Figures to beat (release build, one idle core): ReadInt over a 1 MiB block and
// WriteInt into a reused buffer at 150 M values/s or more each; appending 1 KB
// runs to a fresh, growing buffer at 200 MB/s or more.

#include "foundation/utility/CByteBuf.h"

#include <benchmark/benchmark.h>

#include <vector>

using QEL::Util::CByteBuf;

static void BM_ReadInt(benchmark::State& state) {
    std::vector<unsigned char> block(1 << 20, 0x5A);
    CByteBuf buf(block.data(), static_cast<int>(block.size()));
    for (auto _ : state) {
        buf.SetIndex(0, static_cast<int>(block.size()));
        unsigned sum = 0;
        while (buf.ReadableBytes() >= 4)
            sum += static_cast<unsigned>(buf.ReadInt());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(block.size() / 4));
}
BENCHMARK(BM_ReadInt);

static void BM_WriteIntReused(benchmark::State& state) {
    CByteBuf buf(1 << 20);
    for (auto _ : state) {
        buf.SetIndex(0, 0);
        for (int i = 0; i < (1 << 18); ++i)
            buf.WriteInt(i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (1 << 18));
}
BENCHMARK(BM_WriteIntReused);

static void BM_WriteBytesGrowing(benchmark::State& state) {
    std::vector<unsigned char> chunk(1000, 1);
    for (auto _ : state) {
        CByteBuf buf;
        for (int i = 0; i < 1000; ++i)
            buf.WriteBytes(chunk.data(), static_cast<int>(chunk.size()));
        benchmark::DoNotOptimize(buf.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 1000);
}
BENCHMARK(BM_WriteBytesGrowing);
