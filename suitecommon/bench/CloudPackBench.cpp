// Packing a study for its upload, beside a plain 7-Zip run over the same
// folder with the same switches, timed in alternating runs of the same
// process (the median of each counts). Printed, not enforced:
//   the orchestrator's record upload up to its upload request (7-Zip, the
//   archive's SHA-1 and size, the bookkeeping rows) on a 250 MB record
//   folder: target at most 1.1 x the plain `7zz a`.
// SUITECOMMON_BENCH_PACK_MB sets another folder size. The folder, its system
// database and the archives live under /tmp and are deleted at exit.

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/cloud/CQELFileHandle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace QEL::Win32;
using QEL::Comm::CloudFolders;
using QEL::Comm::CQELFileHandle;

constexpr const char* kGuid = "0A1B2C3D-0000-4000-8000-0000000000BE";
constexpr int kRuns = 3;

double Milliseconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class NoUpload : public QEL::Comm::CICloudTransferRequests {
public:
    void UploadFile(const fs::path&, const _CloudPatientFile& file) override {
        requested = true;
        sha1 = file.sha1;
    }
    void DownloadFile(const fs::path&, const _CloudPatientFile&) override {}
    void CancelTransfer(std::uint64_t, int) override {}
    void CancelDownload(std::uint64_t) override {}
    void UploadReport(std::uint64_t, const fs::path&) override {}
    void DownloadReport(std::uint64_t, const fs::path&) override {}

    bool requested = false;
    std::string sha1;
};

// A record folder of `megabytes`: 16-bit samples of slow waves with noise (as
// compressible as a recording), a small index and the personal database.
struct Study {
    explicit Study(std::size_t megabytes) {
        char pattern[] = "/tmp/cloud-pack-bench-XXXXXX";
        root = mkdtemp(pattern);
        folders.recordDataDir = root / "records";
        folders.downloadDir = root / "down";
        folders.sysDBPath = root / "SysDB";
        const fs::path record = folders.recordDataDir / (std::string("{") + kGuid + "}");
        fs::create_directories(record / "PC_RawData");
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 3.0);
        std::vector<std::int16_t> block(1 << 20);
        std::ofstream out(record / "PC_RawData" / "Signal.dat", std::ios::binary);
        const std::size_t blocks = megabytes / 2;
        for (std::size_t b = 0; b < blocks; ++b) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                const double t = static_cast<double>(b * block.size() + i) / 256.0;
                block[i] = static_cast<std::int16_t>(2000.0 * std::sin(t * 0.7) + 500.0 * std::sin(t * 9.1) +
                                                     noise(random));
            }
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * sizeof(std::int16_t)));
        }
        out.close();
        std::ofstream(record / "PC_RawData" / "Signal.time") << "0\n";
        QEL::VY7::Common::CInitDatabase::InitSysDB(folders.sysDBPath);
        QEL::VY7::Common::CInitDatabase::InitPersonalDB(record / "PersonalDB", 0x60004);
        patient.GUID = std::string("{") + kGuid + "}";
        patient.Name = "Bench";
        patient.DeviceModel = "J8 Pro";
        patient.FilePath = folders.recordDataDir.string();
        QEL::VY7::DAL::CPatientDao(folders.sysDBPath).AddPatient(patient);
        archive = folders.downloadDir / (std::string("{") + kGuid + "}.7z");
        plainArchive = root / "plain.7z";
        fs::create_directories(folders.downloadDir);
        recordFolder = record;
    }
    ~Study() {
        std::error_code error;
        fs::remove_all(root, error);
    }

    // The record upload until it asks for the transfer; the bookkeeping is reset first.
    bool Pack() {
        QEL::VY7::DAL::CCloudPatientFileDao rows(folders.sysDBPath);
        rows.DeleteOneUploadRecordByGuid(std::string("{") + kGuid + "}");
        std::error_code error;
        fs::remove(archive, error);
        CQueueMessageLoop loop;
        _CloudUser user{};
        user.type = 1;
        NoUpload client;
        CQELFileHandle handle(loop, &user, &client, folders);
        _CloudPatientFile file;
        QEL::VY7::Entity::Patient bare = patient;
        bare.GUID = kGuid;
        CQELFileHandle::MakeCloudFileFromPatient(file, bare, &user);
        handle.UploadFile(&file);
        while (!client.requested && handle.HasJob(kGuid))
            loop.PumpFor(std::chrono::milliseconds(2));
        return client.requested && client.sha1.size() == 40;
    }

    // The same 7-Zip call without the orchestrator.
    bool Plain() {
        std::error_code error;
        fs::remove(plainArchive, error);
        const std::string command = "7zz a -t7z '" + plainArchive.string() + "' '" + recordFolder.string() +
                                    "/' -m0=BCJ -m1=LZMA2 -bso0 -bsp0 >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    fs::path root;
    fs::path recordFolder;
    fs::path archive;
    fs::path plainArchive;
    CloudFolders folders;
    QEL::VY7::Entity::Patient patient;
};

std::size_t FolderMegabytes() {
    const char* text = std::getenv("SUITECOMMON_BENCH_PACK_MB");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 250;
    return static_cast<std::size_t>(std::clamp(value, 2L, 4096L));
}

void BM_PackRecordFolderForUpload(benchmark::State& state) {
    const std::size_t megabytes = FolderMegabytes();
    Study study(megabytes);
    std::vector<double> pack;
    std::vector<double> plain;
    bool ok = true;
    for (int i = 0; i < kRuns; ++i) {
        pack.push_back(Milliseconds([&] { ok = study.Pack() && ok; }));
        plain.push_back(Milliseconds([&] { ok = study.Plain() && ok; }));
    }
    if (!ok) {
        state.SkipWithError("packing failed");
        return;
    }
    const double packMs = Median(pack);
    const double plainMs = Median(plain);
    for (auto _ : state)
        state.SetIterationTime(packMs / 1000.0);
    state.counters["pack_ms"] = packMs;
    state.counters["plain_7zz_ms"] = plainMs;
    state.counters["ratio_to_plain"] = packMs / plainMs;
    state.counters["target_ratio"] = 1.1;
    std::printf(
        "Packing a %zu MB record folder for upload (7-Zip, SHA-1, bookkeeping): %.0f ms; plain 7zz a: "
        "%.0f ms; ratio %.3f (target at most 1.1)\n",
        megabytes, packMs, plainMs, packMs / plainMs);
}
BENCHMARK(BM_PackRecordFolderForUpload)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
