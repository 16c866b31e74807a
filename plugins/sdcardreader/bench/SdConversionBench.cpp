// Conversion of a J8 Pro SD card with both filters on: recorded seconds per
// wall second against a plain sequential read of the same ring data in the
// same run, and the peak memory of a conversion of a one-hour and of a
// two-hour card (each in a child process of its own).

#include "plugins/sdcardreader/core/CSdCard.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace QEL::VY7::Plugins::Sd;

// Fixed at start-up, so the children that measure memory share it.
const fs::path& Root() {
    static const fs::path root = fs::temp_directory_path() / ("sdcard-bench-" + std::to_string(::getpid()));
    return root;
}

// A J8 Pro card of one record of `seconds`, made once per length.
fs::path Card(int seconds) {
    const fs::path dir = Root() / ("card" + std::to_string(seconds));
    if (!fs::exists(dir / "CARD.idx")) {
        const std::string command = std::string(MKCARD_TOOL) + " sd --model J8Pro --records 1 --seconds " +
                                    std::to_string(seconds) + " --out '" + dir.string() + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    fs::create_directories(Root() / "program");
    std::ofstream(Root() / "program" / "Filter.ini") << "[Filter_Info]\nNotch_Enable=1\nCompens_Enable=1\n";
    return dir;
}

// Converts the card's record; the seconds converted.
int Convert(const fs::path& card, const fs::path& out) {
    fs::remove_all(out);
    CSdCard sd;
    sd.SetProgramFolder(Root() / "program");
    sd.SetLogSink([](const std::string&) {});
    std::vector<SD_IdxInfo> listing;
    if (!sd.ReadIndex((card / "CARD.idx").string(), nullptr, nullptr, listing) || listing.empty())
        return 0;
    std::vector<int> codes;
    sd.ChannelCodes(listing[0].number, codes);
    sd.Convert(out, codes.data(), static_cast<int>(codes.size()));
    return listing[0].seconds;
}

// Reads the ring's files start to end, as plainly as it gets.
std::size_t PlainRead(const fs::path& card) {
    std::vector<char> buffer(1 << 20);
    std::size_t total = 0;
    for (int n = 0; n < 30; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "CARD.%03d", n);
        std::FILE* f = std::fopen((card / name).c_str(), "rb");
        if (f == nullptr)
            continue;
        for (std::size_t got;
             (got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0 && total < (1u << 31);) {
            total += got;
            if (got < buffer.size())
                break;
        }
        std::fclose(f);
        if (total >= 3600ull * 12800ull)
            break;
    }
    return total;
}

void BM_ConvertOneHourJ8ProBothFilters(benchmark::State& state) {
    const fs::path card = Card(3600);
    double convertSeconds = 0.0;
    double plainSeconds = 0.0;
    int recorded = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        recorded = Convert(card, Root() / "out");
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlainRead(card));
        const auto t2 = std::chrono::steady_clock::now();
        convertSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double perWall = recorded * static_cast<double>(state.iterations()) / convertSeconds;
    state.counters["recorded_s_per_wall_s"] = perWall;
    state.counters["ratio_to_plain_read"] = convertSeconds / plainSeconds;
    std::printf("one-hour J8 Pro card, both filters: %.0f recorded seconds per wall second (target >= 500), "
                "%.1f x a plain read of the ring\n",
                perWall, convertSeconds / plainSeconds);
}

// Peak resident memory (KiB) of a child that converts the card.
long PeakOfConversion(const fs::path& card) {
    const pid_t child = ::fork();
    if (child == 0) {
        Convert(card, Root() / ("peak-" + card.filename().string()));
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

void BM_PeakMemoryOneAndTwoHours(benchmark::State& state) {
    const fs::path one = Card(3600);
    const fs::path two = Card(7200);
    long peakOne = 0;
    long peakTwo = 0;
    for (auto _ : state) {
        peakOne = PeakOfConversion(one);
        peakTwo = PeakOfConversion(two);
    }
    state.counters["peak_kib_1h"] = static_cast<double>(peakOne);
    state.counters["peak_kib_2h"] = static_cast<double>(peakTwo);
    std::printf(
        "peak memory of a conversion: one hour %ld KiB, two hours %ld KiB (%.1f %% apart, target <= 10 %%)\n",
        peakOne, peakTwo, 100.0 * (peakTwo - peakOne) / static_cast<double>(peakOne));
}

struct Cleanup {
    Cleanup() { Root(); }
    ~Cleanup() { fs::remove_all(Root()); }
} g_cleanup;

} // namespace

BENCHMARK(BM_ConvertOneHourJ8ProBothFilters)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PeakMemoryOneAndTwoHours)->Unit(benchmark::kMillisecond)->Iterations(1);
