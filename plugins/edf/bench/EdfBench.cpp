// EDF export and import of a synthetic J8 Pro night (8 hours by default; set
// EDF_BENCH_HOURS for another length), each beside a plain reference that moves
// the same bytes without any EDF work, in the same run. Targets (printed, not
// enforced): export under 20 s with a peak resident memory under 200 MB;
// import of the exported file at most 5 times a plain copy of the file, also
// shown against the copy synced to the disk at its end (the recording store
// syncs the files it closes). Data lives in a folder under /tmp that is deleted
// at exit.

#include "plugins/edf/CEDFExport.h"
#include "plugins/edf/CEDFImport.h"
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CRecordingWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace QEL::VY7::EDF;
using Clock = std::chrono::steady_clock;

double NightHours() {
    const char* hours = std::getenv("EDF_BENCH_HOURS");
    const double h = hours != nullptr ? std::atof(hours) : 8.0;
    return h > 0.0 ? h : 8.0;
}

struct Scratch {
    fs::path root = fs::temp_directory_path() / ("edf-bench-" + std::to_string(::getpid()));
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

const fs::path& Night() {
    static const fs::path folder = [] {
        const fs::path f = TheScratch().root / "night";
        QEL::Tools::SynthNight::SynthOptions options;
        options.hours = NightHours();
        QEL::Tools::SynthNight::CNightGenerator generator(options);
        QEL::Tools::SynthNight::CRecordingWriter writer;
        if (!generator.Prepare() || !writer.Open(f, generator.GetChannels(), options) ||
            !generator.Render(
                [&](int second, const auto& samples) { return writer.WriteSecond(second, samples) != 0; }))
            std::abort();
        writer.Close();
        return f;
    }();
    return folder;
}

fs::path ExportedFile() {
    return TheScratch().root / "night.edf";
}

// Resets the peak resident size so the next figure is the job's own.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1.0;
}

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Reads every file of `from` whole and writes the bytes into `to`; with `durable`
// the copy reaches the disk before it counts as done, as the recording store's
// files do when it closes them.
std::int64_t PlainCopy(const std::vector<fs::path>& from, const fs::path& to, bool durable = false) {
    std::vector<char> buffer(1 << 20);
    std::int64_t bytes = 0;
    FILE* out = std::fopen(to.c_str(), "wb");
    for (const fs::path& file : from) {
        FILE* in = std::fopen(file.c_str(), "rb");
        for (std::size_t n = 0; in != nullptr && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
            std::fwrite(buffer.data(), 1, n, out);
            bytes += static_cast<std::int64_t>(n);
        }
        if (in != nullptr)
            std::fclose(in);
    }
    std::fflush(out);
    if (durable)
        ::fdatasync(::fileno(out));
    std::fclose(out);
    return bytes;
}

std::vector<fs::path> ChannelFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Night()))
        if (entry.path().extension() == ".dat")
            files.push_back(entry.path());
    return files;
}

double g_plainExportSeconds = 0.0;
double g_plainImportSeconds = 0.0;
double g_durableImportSeconds = 0.0;

int NoStop(void*, int, int, long) {
    return 1;
}

void BM_PlainReferenceOfExport(benchmark::State& state) {
    const std::vector<fs::path> files = ChannelFiles();
    for (auto _ : state) {
        const auto start = Clock::now();
        state.counters["bytes"] = static_cast<double>(PlainCopy(files, TheScratch().root / "plain.bin"));
        g_plainExportSeconds = Seconds(start);
    }
}
BENCHMARK(BM_PlainReferenceOfExport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ExportNight(benchmark::State& state) {
    Night();
    for (auto _ : state) {
        ResetPeakMemory();
        const auto start = Clock::now();
        CEDFExport job(Night().wstring().c_str());
        int count = 0;
        const EDF_ChannelInfo* offered = job.Export_GetAllChnInfo(count, &NoStop, nullptr);
        std::vector<int> codes;
        for (int i = 0; offered != nullptr && i < count; ++i)
            codes.push_back(offered[i].code);
        if (job.Export_EDFFile(ExportedFile().wstring().c_str(), 0, codes.data(), count) != 1)
            state.SkipWithError("the export failed");
        const double seconds = Seconds(start);
        state.counters["wall_s"] = seconds;
        state.counters["target_s"] = 20.0;
        state.counters["peak_MB"] = PeakMemoryMb();
        state.counters["target_peak_MB"] = 200.0;
        state.counters["ratio_to_plain"] = g_plainExportSeconds > 0.0 ? seconds / g_plainExportSeconds : 0.0;
        std::printf(
            "EDF export of a %.1f-hour J8 Pro night: %.2f s (target under 20 s), peak %.1f MB (target "
            "under 200 MB), %.1f x a plain copy of its channel files (%.2f s)\n",
            NightHours(), seconds, PeakMemoryMb(), seconds / g_plainExportSeconds, g_plainExportSeconds);
    }
}
BENCHMARK(BM_ExportNight)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_PlainReferenceOfImport(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        state.counters["bytes"] =
            static_cast<double>(PlainCopy({ExportedFile()}, TheScratch().root / "plain-import.bin"));
        g_plainImportSeconds = Seconds(start);
    }
}
BENCHMARK(BM_PlainReferenceOfImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_DurableReferenceOfImport(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        state.counters["bytes"] =
            static_cast<double>(PlainCopy({ExportedFile()}, TheScratch().root / "durable-import.bin", true));
        g_durableImportSeconds = Seconds(start);
    }
}
BENCHMARK(BM_DurableReferenceOfImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ImportNight(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        const fs::path folder = TheScratch().root / ("imported-" + std::to_string(run++));
        const auto start = Clock::now();
        CEDFImport job(ExportedFile().wstring().c_str());
        if (job.Import_GetEDFInfo(&NoStop, nullptr) == nullptr ||
            job.Import_EDFFile(folder.wstring().c_str(), 0, nullptr, 0) != 1)
            state.SkipWithError("the import failed");
        const double seconds = Seconds(start);
        const double ratio = g_plainImportSeconds > 0.0 ? seconds / g_plainImportSeconds : 0.0;
        const double durableRatio = g_durableImportSeconds > 0.0 ? seconds / g_durableImportSeconds : 0.0;
        state.counters["wall_s"] = seconds;
        state.counters["ratio_to_plain"] = ratio;
        state.counters["ratio_to_durable"] = durableRatio;
        state.counters["target_ratio"] = 5.0;
        std::printf(
            "EDF import of that file: %.2f s, %.1f x a plain copy of the file (%.2f s; target at most "
            "5 x), %.1f x the copy synced to the disk as the import's recording is (%.2f s)\n",
            seconds, ratio, g_plainImportSeconds, durableRatio, g_durableImportSeconds);
    }
}
BENCHMARK(BM_ImportNight)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
