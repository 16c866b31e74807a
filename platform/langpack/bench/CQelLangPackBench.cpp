// Cost of one text look-up. Every window re-applies all its texts on a
// language switch, so a look-up should stay well under 1 µs (figure to beat:
// 200 ns for a hit on one thread, no worse than 2x that with 4 readers).

#include "platform/langpack/CQelLangPack.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using QEL::LANGPACK::CQelLangPack;

namespace {

constexpr int kKeyCount = 5000;

std::string KeyOf(int i) {
    return "ANALYSIS_Ribbon_Category" + std::to_string(i % 10) + "_Button" + std::to_string(i);
}

// One language of kKeyCount texts, loaded once for all benchmarks.
const CQelLangPack& Language() {
    static CQelLangPack lang;
    static const bool loaded = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("langpack-bench-" + std::to_string(::getpid()) + ".lang");
        {
            std::ofstream out(path);
            out << "@name=English\n@order=1\n";
            for (int i = 0; i < kKeyCount; ++i)
                out << KeyOf(i) << "=Text number " << i << "\\nsecond line\n";
        }
        const bool ok = lang.LoadFile(path) == 1;
        std::filesystem::remove(path);
        return ok;
    }();
    (void)loaded;
    return lang;
}

void BM_LookupHit(benchmark::State& state) {
    const CQelLangPack& lang = Language();
    const std::string key = KeyOf(1234);
    for (auto _ : state)
        benchmark::DoNotOptimize(lang[key]);
}
BENCHMARK(BM_LookupHit)->ThreadRange(1, 4)->UseRealTime();

void BM_LookupMissAlreadyReported(benchmark::State& state) {
    const CQelLangPack& lang = Language();
    const std::string key = KeyOf(kKeyCount + 1);
    benchmark::DoNotOptimize(lang[key]);
    for (auto _ : state)
        benchmark::DoNotOptimize(lang[key]);
}
BENCHMARK(BM_LookupMissAlreadyReported);

void BM_LoadFile(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("langpack-bench-load-" + std::to_string(::getpid()) + ".lang");
    {
        std::ofstream out(path);
        out << "@name=English\n@order=1\n";
        for (int i = 0; i < kKeyCount; ++i)
            out << KeyOf(i) << "=Text number " << i << "\n";
    }
    CQelLangPack lang;
    for (auto _ : state)
        benchmark::DoNotOptimize(lang.LoadFile(path));
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

} // namespace
