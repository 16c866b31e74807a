// SHA-1 throughput over memory and over a file read in 2 MiB blocks, and the
// cost of the ANSI conversion of a head label.
// Figures to beat (release build, one core): SHA-1 of 1 MiB at 150 MB/s or
// more (portable code; sha1sum reaches about 500 MB/s on the same machine); a
// cached 16 MiB file close to the memory figure; a short label converted to
// the ANSI code page in under 5 us.

#include "foundation/uitoolkit/CEncoding.h"
#include "foundation/uitoolkit/CSHA1.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using QEL::Util::CEncoding;
using QEL::Util::CSHA1;

static void BM_Sha1Buffer(benchmark::State& state) {
    std::vector<unsigned char> data(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<unsigned char>(i * 131);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CSHA1::GetBufferSHA1String(data.data(), static_cast<unsigned>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha1Buffer)->Arg(64)->Arg(4096)->Arg(1 << 20);

static void BM_Sha1File(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sha1-bench-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        const std::string chunk(1 << 20, '\x5A');
        for (int i = 0; i < state.range(0); ++i) {
            out << chunk;
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CSHA1::GetFileSHA1String(file));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * (1 << 20));
    std::filesystem::remove(file);
}
BENCHMARK(BM_Sha1File)->Arg(16)->Unit(benchmark::kMillisecond);

static void BM_AnsiLabel(benchmark::State& state) {
    const CEncoding encoding;
    const std::string label = "M\xC3\xBCller, J\xC3\xB6rg \xE2\x82\xAC EEG C3-M2 left";
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoding.WideCharToMultiByte(label));
    }
}
BENCHMARK(BM_AnsiLabel);
