// Unpacking a study's archive as the cloud download does (CCompress::Decompress:
// libarchive in process, every byte counted, a first pass over the headers)
// beside the plain reference in the same run: `7zz x` of the same archive into
// a fresh folder. The archive is packed as the suite packs a record (7z, BCJ
// and LZMA2) from a folder of 16-bit signal files that compress as a night
// does. Printed, not enforced: the unpacking within 1.5 times the plain
// reference's wall time (libarchive decodes LZMA2 on one thread, 7-Zip on
// several). UTILITY_BENCH_MB sets the folder's size (default 64); the files
// live under /tmp and are removed at exit.

#include "foundation/utility/CCompress.h"
#include "platform/win32/CChildProcess.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Fixture {
    Fixture() {
        char pattern[] = "/tmp/compress-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        const char* mb = std::getenv("UTILITY_BENCH_MB");
        const long megabytes = mb != nullptr ? std::max(1L, std::atol(mb)) : 64;
        const fs::path record = root / "src" / "{0A1B2C3D-0000-4000-8000-000000000001}" / "PC_RawData";
        fs::create_directories(record);
        // Eight channels of 16-bit samples: slow waves, a little noise, whole-number steps.
        const std::size_t samples = static_cast<std::size_t>(megabytes) * (1 << 20) / 2 / 8;
        unsigned seed = 12345;
        for (int channel = 0; channel < 8; ++channel) {
            std::vector<std::int16_t> data(samples);
            for (std::size_t i = 0; i < samples; ++i) {
                seed = seed * 1103515245u + 12345u;
                const double wave = 800 * std::sin(0.002 * static_cast<double>(i) * (channel + 1));
                data[i] = static_cast<std::int16_t>(wave + static_cast<int>((seed >> 16) % 64) - 32);
            }
            std::ofstream(record / ("Signal" + std::to_string(channel) + ".dat"), std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(samples * 2));
        }
        archive = root / "record.7z";
        QEL::Win32::CQueueMessageLoop loop;
        const QEL::Win32::HWND owner =
            QEL::Win32::CreateWindowHandle(loop, [](QEL::Win32::HWND, QEL::Win32::UINT, QEL::Win32::WPARAM,
                                                    QEL::Win32::LPARAM) { return QEL::Win32::LRESULT{0}; });
        QEL::Util::CCompress compress;
        const fs::path folder = record.parent_path();
        ok = compress.Compress(1, {folder}, archive, 0, owner) == 1;
        QEL::Win32::DestroyWindow(owner);
        std::printf("folder %ld MB, archive %.1f MB\n", megabytes,
                    ok ? static_cast<double>(fs::file_size(archive)) / (1 << 20) : 0.0);
    }
    ~Fixture() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    fs::path root;
    fs::path archive;
    bool ok = false;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

double plainSeconds = 0;

void BM_UnpackPlain7zz(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        const fs::path into = f.root / "plain";
        const auto start = Clock::now();
        QEL::Win32::CChildProcess child;
        const bool done =
            f.ok &&
            child.Start("7zz", {"x", f.archive.string(), "-o" + into.string(), "-y", "-bso0", "-bsp0"}) &&
            child.Wait(600s) && child.ExitCode() == 0;
        plainSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!done)
            state.SkipWithError("7zz x failed");
        fs::remove_all(into);
    }
}
BENCHMARK(BM_UnpackPlain7zz)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Decompress(benchmark::State& state) {
    Fixture& f = Shared();
    QEL::Win32::CQueueMessageLoop loop;
    const QEL::Win32::HWND owner =
        QEL::Win32::CreateWindowHandle(loop, [](QEL::Win32::HWND, QEL::Win32::UINT, QEL::Win32::WPARAM,
                                                QEL::Win32::LPARAM) { return QEL::Win32::LRESULT{0}; });
    double seconds = 0;
    for (auto _ : state) {
        const fs::path into = f.root / "unpacked";
        QEL::Util::CCompress compress;
        const auto start = Clock::now();
        if (!f.ok || compress.Decompress(f.archive, into, 0, owner) != 1)
            state.SkipWithError(compress.GetRefusal().c_str());
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        loop.PumpAll();
        fs::remove_all(into);
    }
    QEL::Win32::DestroyWindow(owner);
    if (plainSeconds > 0)
        std::printf("Decompress %.3f s, 7zz x %.3f s: ratio %.2f (to stay within 1.5)\n", seconds,
                    plainSeconds, seconds / plainSeconds);
}
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
