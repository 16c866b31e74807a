// Recording store figures for a night of 32 channels at 256 Hz (8 hours, 472 MB;
// set BUFFER_BENCH_HOURS to change the length). Every figure is wall time, and
// each ratio is taken against a plain reference measured in the same run:
//   - BM_AppendNightVsPlainWrite: the acquisition's append of the night, closed
//     and flushed to the disk, against a plain sequential write of the same bytes,
//     file after file, each flushed. Target: ratio (plain time / store time) >= 0.8.
//   - BM_ReadPageColdJump: a jump to a random 30-s page of all 32 channels, far
//     from what the store caches. Target: under 20 ms.
//   - BM_ReadFirstPageAfterOpen: the same on a recording just opened, which also
//     takes the caches' memory (costly where fresh memory is, as on virtual machines).
//   - BM_ReadPageWarm: a page served from the caches.
//   - BM_StreamNightVsPlainRead: the whole night page by page, as the review
//     scrolls, against a plain read of the same files. Target: ratio >= 0.8.
//   - BM_PlaceVentilatorPage: where a ventilator recording restarted twice in
//     the night lies on a 30-s page (CSecondRecording::Map, which reads both
//     whole indexes on every call, so that no page places it otherwise),
//     against a plain pass over both indexes. Target: under 5 ms a page.
// Data lives in a folder under /tmp that is deleted at exit.

#include "buffer/CKXBuffer.h"
#include "buffer/CSecondRecording.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int NightSeconds() {
    const char* hours = std::getenv("BUFFER_BENCH_HOURS");
    const int h = hours != nullptr ? std::atoi(hours) : 8;
    return (h > 0 ? h : 8) * 3600;
}

std::int64_t NightBytes() {
    return static_cast<std::int64_t>(NightSeconds()) * kChannels * kBytesPerSecond;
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

void Remove(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    ::sync(); // the removal's disk work is not charged to the next write
}

// The acquisition's way: second by second, every channel, closed (flushed to the disk) at the end.
void RecordNight(const fs::path& dir, int seconds) {
    auto heads = Heads();
    CKXBuffer rec(1806, 32, 1); // the acquisition's settings
    if (!rec.Open(dir, CKXBuffer::kModeCreate, heads.data(), kChannels))
        std::abort();
    std::vector<unsigned char> second(kBytesPerSecond, 0x5A);
    for (int s = 0; s < seconds; ++s) {
        rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
        for (int c = 1; c <= kChannels; ++c)
            if (!rec.WriteData(static_cast<std::uint32_t>(c), second.data(), kBytesPerSecond))
                std::abort();
    }
    if (!rec.Flush(1))
        std::abort();
    rec.Close();
}

// The same bytes written plainly: each file in turn, in 32 KiB blocks, flushed to the disk.
void PlainWriteNight(const fs::path& dir, int seconds) {
    fs::create_directories(dir);
    std::vector<unsigned char> block(32768, 0x5A);
    auto writeFile = [&](const fs::path& path, std::int64_t bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            std::abort();
        for (std::int64_t done = 0; done < bytes;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(block.size(), bytes - done));
            if (::write(fd, block.data(), n) != static_cast<ssize_t>(n))
                std::abort();
            done += static_cast<std::int64_t>(n);
        }
        if (::fdatasync(fd) != 0)
            std::abort();
        ::close(fd);
    };
    for (int c = 1; c <= kChannels; ++c)
        writeFile(dir / ("Signal" + std::to_string(c) + ".dat"),
                  512 + std::int64_t{seconds} * kBytesPerSecond);
    writeFile(dir / "Signal.time", 512 + std::int64_t{seconds} * 8);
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

void BM_AppendNightVsPlainWrite(benchmark::State& state) {
    const int seconds = NightSeconds();
    const fs::path storeDir = TheScratch().root / "append";
    const fs::path plainDir = TheScratch().root / "plain";
    double storeBest = 1e9;
    double plainBest = 1e9;
    for (auto _ : state) {
        // Alternating which goes first keeps the disk's state from favouring one.
        const bool storeFirst = state.iterations() % 2 == 0;
        double storeTime = 0.0;
        double plainTime = 0.0;
        for (int turn = 0; turn < 2; ++turn) {
            Remove(storeDir);
            Remove(plainDir);
            const auto start = Clock::now();
            if ((turn == 0) == storeFirst) {
                RecordNight(storeDir, seconds);
                storeTime = SecondsSince(start);
            } else {
                PlainWriteNight(plainDir, seconds);
                plainTime = SecondsSince(start);
            }
        }
        state.SetIterationTime(storeTime);
        storeBest = std::min(storeBest, storeTime);
        plainBest = std::min(plainBest, plainTime);
    }
    state.SetBytesProcessed(state.iterations() * NightBytes());
    state.counters["store_s"] = storeBest;
    state.counters["plain_s"] = plainBest;
    state.counters["ratio"] = plainBest / storeBest;
    state.counters["peak_rss_MB"] = PeakRssMb();
    Remove(storeDir);
    Remove(plainDir);
}
BENCHMARK(BM_AppendNightVsPlainWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

std::int64_t ReadPage(CKXBuffer& rec, int startSecond) {
    std::int64_t samples = 0;
    for (int c = 1; c <= kChannels; ++c) {
        int count = 0;
        const std::uint16_t* p = rec.GetData(static_cast<std::uint32_t>(c), startSecond * 1000,
                                             (startSecond + kPageSeconds) * 1000, count);
        if (p == nullptr)
            std::abort();
        benchmark::DoNotOptimize(p);
        samples += count;
    }
    return samples;
}

// A jump to a random page far from the last one on an open recording: every
// channel refills its cache.
void BM_ReadPageColdJump(benchmark::State& state) {
    CKXBuffer rec(3602, 1, 0); // the review program's settings
    if (!rec.Open(ReadNight(), CKXBuffer::kModeRead, nullptr, 0))
        std::abort();
    std::mt19937 random(7);
    const int pages = NightSeconds() / kPageSeconds - 1;
    int page = 0;
    ReadPage(rec, 0);
    for (auto _ : state) {
        state.PauseTiming();
        const int previous = page;
        while (std::abs(page - previous) < 4 && pages > 8)
            page = static_cast<int>(random() % static_cast<unsigned>(pages));
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReadPage(rec, page * kPageSeconds));
    }
}
BENCHMARK(BM_ReadPageColdJump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

// The first page of a recording just opened: the jump plus taking the caches' memory.
void BM_ReadFirstPageAfterOpen(benchmark::State& state) {
    CKXBuffer rec(3602, 1, 0);
    std::mt19937 random(11);
    const int pages = NightSeconds() / kPageSeconds - 1;
    for (auto _ : state) {
        state.PauseTiming();
        rec.Close();
        if (!rec.Open(ReadNight(), CKXBuffer::kModeRead, nullptr, 0))
            std::abort();
        const int page = static_cast<int>(random() % static_cast<unsigned>(pages));
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReadPage(rec, page * kPageSeconds));
    }
}
BENCHMARK(BM_ReadFirstPageAfterOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Paging back and forth over a few pages already read.
void BM_ReadPageWarm(benchmark::State& state) {
    CKXBuffer rec(3602, 1, 0);
    if (!rec.Open(ReadNight(), CKXBuffer::kModeRead, nullptr, 0))
        std::abort();
    const int first = NightSeconds() / kPageSeconds / 2;
    for (int p = 0; p < 4; ++p)
        ReadPage(rec, (first + p) * kPageSeconds);
    int page = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPage(rec, (first + page) * kPageSeconds));
        page = (page + 1) % 4;
    }
}
BENCHMARK(BM_ReadPageWarm)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The whole night page by page through the store, against reading its files
// plainly. The machine is shared: each side runs several times, interleaved, and
// the fastest run of each counts.
void BM_StreamNightVsPlainRead(benchmark::State& state) {
    const fs::path& dir = ReadNight();
    const int pages = NightSeconds() / kPageSeconds - 1;
    // Both sides have their memory before the clock runs: the plain read its
    // block, the store its channel caches (a page read at the far end).
    std::vector<unsigned char> block(1 << 20, 0);
    CKXBuffer rec(3602, 1, 0);
    if (!rec.Open(dir, CKXBuffer::kModeRead, nullptr, 0))
        std::abort();
    ReadPage(rec, (pages - 1) * kPageSeconds);
    double storeBest = 1e9;
    double plainBest = 1e9;
    for (auto _ : state) {
        auto start = Clock::now();
        std::int64_t samples = 0;
        for (int page = 0; page < pages; ++page)
            samples += ReadPage(rec, page * kPageSeconds);
        benchmark::DoNotOptimize(samples);
        const double storeTime = SecondsSince(start);
        start = Clock::now();
        std::int64_t sum = 0;
        for (int c = 1; c <= kChannels; ++c) {
            const int fd =
                ::open((dir / ("Signal" + std::to_string(c) + ".dat")).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                std::abort();
            for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
                sum += block[static_cast<std::size_t>(got) - 1];
            ::close(fd);
        }
        benchmark::DoNotOptimize(sum);
        const double plainTime = SecondsSince(start);
        state.SetIterationTime(storeTime);
        storeBest = std::min(storeBest, storeTime);
        plainBest = std::min(plainBest, plainTime);
    }
    state.SetBytesProcessed(state.iterations() * NightBytes());
    state.counters["store_s"] = storeBest;
    state.counters["plain_s"] = plainBest;
    state.counters["ratio"] = plainBest / storeBest;
}
BENCHMARK(BM_StreamNightVsPlainRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// The night's index (its seconds arriving one a second) and a ventilator's
// flow beside it that joined after 35 s and came back after two restarts,
// having numbered nothing while away.
const fs::path& VentilatorNight() {
    static const fs::path dir = [] {
        const fs::path root = TheScratch().root / "ventilator";
        const int seconds = NightSeconds();
        FileDataHead head = Heads().front();
        head.frequency = 1;
        CKXBuffer night(0, 32, 0);
        if (!night.Open(root, CKXBuffer::kModeCreate, &head, 1))
            std::abort();
        const unsigned char sample[2] = {0, 0};
        for (int s = 0; s < seconds; ++s) {
            night.WriteTime(s, static_cast<std::int64_t>(s) * 1000 + 250);
            night.WriteData(1, sample, 2);
        }
        night.Close();
        head.dataID = 65;
        head.frequency = 25;
        CKXBuffer vent(0, 32, 0);
        if (!vent.Open(root / "Vtlt_RawData", CKXBuffer::kModeCreate, &head, 1))
            std::abort();
        const std::vector<unsigned char> flow(50, 0x11);
        int device = 0;
        for (int s = 35; s < seconds - 1; ++s) {
            if (s == seconds / 3 || s == 2 * seconds / 3) {
                s += 40; // away, numbering nothing
                device += 3;
            }
            vent.WriteTime(device++, static_cast<std::int64_t>(s) * 1000 + 500);
            vent.WriteData(65, flow.data(), 50);
        }
        vent.Close();
        return root;
    }();
    return dir;
}

void BM_PlaceVentilatorPage(benchmark::State& state) {
    CKXBuffer night(0, 0, 0);
    CKXBuffer vent(0, 0, 0);
    if (!night.Open(VentilatorNight(), CKXBuffer::kModeRead, nullptr, 0) ||
        !vent.Open(VentilatorNight() / "Vtlt_RawData", CKXBuffer::kModeRead, nullptr, 0))
        std::abort();
    const int pages = NightSeconds() / kPageSeconds - 2;
    double placeBest = 1e9;
    double plainBest = 1e9;
    int page = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int p = 0; p < 20; ++p, page = (page + 997) % pages)
            benchmark::DoNotOptimize(QEL::VY7::Buffer::CSecondRecording::Map(night, vent, page * kPageSeconds,
                                                                             (page + 1) * kPageSeconds));
        const double placeTime = SecondsSince(start) / 20;
        start = Clock::now();
        for (int p = 0; p < 20; ++p) {
            std::int64_t sum = 0;
            for (const CKXBuffer* recording : {&night, &vent}) {
                int count = 0;
                const int* device = recording->GetDeviceTime(count);
                const int* local = recording->GetLocalTime(count);
                for (int i = 0; i < count; ++i)
                    sum += device[i] ^ local[i];
            }
            benchmark::DoNotOptimize(sum);
        }
        const double plainTime = SecondsSince(start) / 20;
        state.SetIterationTime(placeTime);
        placeBest = std::min(placeBest, placeTime);
        plainBest = std::min(plainBest, plainTime);
    }
    state.counters["place_us"] = placeBest * 1e6;
    state.counters["plain_us"] = plainBest * 1e6;
    state.counters["ratio"] = plainBest / placeBest;
}
BENCHMARK(BM_PlaceVentilatorPage)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);

} // namespace
