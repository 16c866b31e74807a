// Recording store figures for a night of 32 channels at 256 Hz.
//
// Scale: the default run records 1 hour (59 MB); set BUFFER_BENCH_HOURS=10 for
// the full 10-hour night (590 MB). Data lives in a folder under /tmp that is
// deleted at exit. Targets (printed, not enforced):
//   - BM_AppendNight bytes/s at least 0.8 of BM_PlainSequentialWrite;
//   - BM_ReadPageWarm under 1 ms, BM_ReadPageCold under 20 ms per 30-second page;
//   - peak_rss_MB of the append does not grow with BUFFER_BENCH_HOURS.

#include "buffer/CKXBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;
namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 32;
constexpr int kRateHz = 256;
constexpr int kBytesPerSecond = kRateHz * 2;
constexpr int kPageSeconds = 30;

int NightSeconds() {
    const char* hours = std::getenv("BUFFER_BENCH_HOURS");
    const int h = hours != nullptr ? std::atoi(hours) : 1;
    return (h > 0 ? h : 1) * 3600;
}

// Scratch folder under /tmp, removed when the program ends.
struct Scratch {
    fs::path root = fs::temp_directory_path() / ("buffer-bench-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(root); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

std::vector<FileDataHead> Heads() {
    std::vector<FileDataHead> heads(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        heads[i].version = 2;
        heads[i].timeKind = 3;
        heads[i].dataID = static_cast<std::uint32_t>(i + 1);
        heads[i].frequency = kRateHz;
        heads[i].bytesPerSample = 2;
        heads[i].deviceStartTime = {2024, 3, 1, 22, 0, 0, 5};
    }
    return heads;
}

void RecordNight(const fs::path& dir, int seconds) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    auto heads = Heads();
    CKXBuffer rec(1806, 32, 1); // the acquisition's settings
    if (!rec.Open(dir, CKXBuffer::kModeCreate, heads.data(), kChannels))
        std::abort();
    std::vector<unsigned char> second(kBytesPerSecond, 0x5A);
    for (int s = 0; s < seconds; ++s) {
        rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
        for (int c = 1; c <= kChannels; ++c)
            rec.WriteData(static_cast<std::uint32_t>(c), second.data(), kBytesPerSecond);
    }
    rec.Close();
}

const fs::path& ReadNight() {
    static const fs::path dir = [] {
        fs::path d = TheScratch().root / "read";
        RecordNight(d, NightSeconds());
        return d;
    }();
    return dir;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_AppendNight(benchmark::State& state) {
    const int seconds = NightSeconds();
    const fs::path dir = TheScratch().root / "append";
    for (auto _ : state)
        RecordNight(dir, seconds);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(seconds) * kChannels *
                            kBytesPerSecond);
    state.counters["peak_rss_MB"] = PeakRssMb();
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_AppendNight)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same bytes written with stdio, file after file, in 32 KiB blocks.
void BM_PlainSequentialWrite(benchmark::State& state) {
    const int seconds = NightSeconds();
    const fs::path dir = TheScratch().root / "plain";
    std::vector<unsigned char> block(32768, 0x5A);
    const std::int64_t perFile = static_cast<std::int64_t>(seconds) * kBytesPerSecond;
    for (auto _ : state) {
        fs::create_directories(dir);
        for (int c = 1; c <= kChannels; ++c) {
            FILE* f = std::fopen((dir / ("Signal" + std::to_string(c) + ".dat")).c_str(), "wb");
            for (std::int64_t done = 0; done < perFile; done += static_cast<std::int64_t>(block.size()))
                std::fwrite(block.data(), 1,
                            static_cast<std::size_t>(std::min<std::int64_t>(block.size(), perFile - done)),
                            f);
            std::fclose(f);
        }
    }
    state.SetBytesProcessed(state.iterations() * perFile * kChannels);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PlainSequentialWrite)->Unit(benchmark::kMillisecond)->Iterations(2);

std::int64_t ReadPage(CKXBuffer& rec, int startSecond) {
    std::int64_t samples = 0;
    for (int c = 1; c <= kChannels; ++c) {
        int count = 0;
        const std::uint16_t* p = rec.GetData(static_cast<std::uint32_t>(c), startSecond * 1000,
                                             (startSecond + kPageSeconds) * 1000, count);
        benchmark::DoNotOptimize(p);
        samples += count;
    }
    return samples;
}

// Paging forward through the night with the review program's settings.
void BM_ReadPageWarm(benchmark::State& state) {
    CKXBuffer rec(3602, 1, 0);
    if (!rec.Open(ReadNight(), CKXBuffer::kModeRead, nullptr, 0))
        std::abort();
    const int pages = NightSeconds() / kPageSeconds - 1;
    int page = 0;
    ReadPage(rec, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPage(rec, page * kPageSeconds));
        page = (page + 1) % 100 % pages; // stays inside one cache fill
    }
}
BENCHMARK(BM_ReadPageWarm)->Unit(benchmark::kMicrosecond);

// A jump to a random page: every channel refills its cache from the file.
void BM_ReadPageCold(benchmark::State& state) {
    CKXBuffer rec(3602, 1, 0);
    if (!rec.Open(ReadNight(), CKXBuffer::kModeRead, nullptr, 0))
        std::abort();
    std::mt19937 random(7);
    const int pages = NightSeconds() / kPageSeconds - 1;
    for (auto _ : state) {
        state.PauseTiming();
        rec.Close();
        rec.Open(ReadNight(), CKXBuffer::kModeRead, nullptr, 0);
        const int page = static_cast<int>(random() % static_cast<unsigned>(pages));
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReadPage(rec, page * kPageSeconds));
    }
}
BENCHMARK(BM_ReadPageCold)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
