// What a live night costs the acquisition:
//  - CPU per real-time second of a J8 Pro stream through frame parsing, the
//    link window, the recorder listener, the channel buffers (filters,
//    conversion) and the recording (target: under 50 ms, 5 % of one core);
//  - the write path of one hour of J8 Pro data (time index and 27 channel
//    files through the recording's write buffers) against a plain sequential
//    write of the same bytes in the same run (target: at least half its
//    throughput).

#include "acquisition/CDeviceHub.h"
#include "acquisition/CFixedMontage.h"
#include "acquisition/internal/CRecordHeads.h"
#include "buffer/CKXBuffer.h"
#include "comm/devproto/CVY7Client.h"
#include "comm/devproto/VY7Commands.h"
#include "comm/devproto/VY7Messages.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"
#include "tools/src/vy7-recorder/CFaultInjector.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace QEL::Comm;
using namespace QEL::Comm::VY7;
using namespace QEL::Tools::Vy7Sim;

// Length of the generated stream, and the divisor that turns its total CPU time into a cost per
// second.
constexpr int kStreamSeconds = 300;

// A client without a socket. It reports itself connected and drops what is sent, so data comes in
// only through OnReceive and the measurement holds no network cost.
class CSinkLink : public CVY7Client {
public:
    // Retries are cancelled here, while this class's Send still exists. Once the base destructor
    // runs, virtual calls no longer reach it.
    ~CSinkLink() override { CancelPendingRetries(); }
    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void*, int) override { return 1; }
    void Close() override {}
};

std::vector<std::uint32_t> Montage() {
    std::vector<std::uint32_t> ids;
    QEL::DAq::GetFixedMontage(static_cast<int>(kDeviceJ8Pro - kDeviceJ8), ids);
    return ids;
}

// The first 16 montage ids, narrowed to 16 bits. The simulator and the link are both set up from
// this list, so they agree on which channel is which. The montage must hold at least 16 entries.
std::array<std::uint16_t, 16> ElectrodePairs() {
    std::array<std::uint16_t, 16> pairs{};
    const auto ids = Montage();
    for (std::size_t i = 0; i < 16; ++i)
        pairs[i] = static_cast<std::uint16_t>(ids[i]);
    return pairs;
}

// Sends the simulator the upload command, lets its clock run for the wanted time, then takes the
// frames and cuts them into chunks. No real time passes, so 300 seconds of data are ready before
// the measurement begins.
std::vector<std::vector<std::uint8_t>> Stream(int seconds) {
    SimConfig config;
    config.channels = ElectrodePairs();
    CRecorderSimulator sim(config);
    const auto start = CSimFrameCodec::Build(kCmdStartAutoUpload, std::vector<std::uint8_t>{1});
    sim.OnReceive(start.data(), static_cast<int>(start.size()));
    // The clock stops one millisecond before the end of the last second: 300 seconds advance it by
    // 299,999 ms.
    sim.Advance(static_cast<std::uint64_t>(seconds) * 1000 - 1);
    std::deque<std::vector<std::uint8_t>> frames;
    sim.TakeFrames(frames);
    frames.pop_front(); // the start reply
    FaultConfig cut;
    // Chunk borders fall at random places, as on a byte stream, so the parser also has to put
    // split frames together again.
    cut.randomSplits = true;
    CFaultInjector cutter(cut);
    return cutter.Process(frames);
}

// Counts the CPU time of the calling thread alone. Waiting is left out, and so is work done on
// another thread.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A scratch suite: system database with the J8 Pro channels, record folder.
class CScratchSuite {
public:
    CScratchSuite()
        : m_root(fs::temp_directory_path() / ("acq-bench-" + std::to_string(::getpid()))),
          m_paths(m_root / "app", "Acquisition", m_root / "data", m_root / "documents", true) {
        // What an earlier process with the same id left is removed first. The database folder must
        // exist before InitSysDB creates the file in it.
        fs::remove_all(m_root);
        m_paths.SetUsrDataDir(m_root / "record");
        QEL::VY7::Common::InitCommonModule(QEL::VY7::Common::GetCommonLangPack(), &m_paths);
        fs::create_directories(m_paths.GetSysDBPath().parent_path());
        QEL::VY7::Common::CInitDatabase::InitSysDB(m_paths.GetSysDBPath());
    }
    ~CScratchSuite() {
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    const fs::path& Root() const { return m_root; }

private:
    // Declared before m_paths, which is built from it. The common module is given the address of
    // m_paths, so both benchmarks create the suite before the hub, which makes it the last to go.
    fs::path m_root;
    QEL::VY7::Common::CAppPath m_paths;
};

// The stream is built once, and each round feeds it to a new loop, hub and link, so no counter
// carries over. Only the feeding, the message handling and the final flush are timed.
void BM_CpuPerRealTimeSecondOfAJ8ProStream(benchmark::State& state) {
    CScratchSuite suite;
    const auto chunks = Stream(kStreamSeconds);
    double cpuPerSecondMs = 0;
    std::int64_t recorded = 0;
    for (auto _ : state) {
        // The record of the round before is deleted, so that each one starts with an empty folder.
        fs::remove_all(suite.Root() / "record");
        QEL::Win32::CQueueMessageLoop loop;
        QEL::DAq::CDeviceHub hub(loop);
        hub.LoadAllChannel(kDeviceJ8Pro);
        const auto montage = Montage();
        hub.FilterChannelByProtocol(montage.data(), static_cast<int>(montage.size()));
        hub.GetListener().SetFrameReady(1);
        CSinkLink link;
        link.SetModel(kDeviceJ8Pro);
        link.SetSN("J8P-BENCH");
        const auto pairs = ElectrodePairs();
        link.SetChannelConfig(pairs.data(), 16);
        link.GetNotifier().SetHwnd(hub.GetWnd().GetSafeHwnd());
        hub.GetWnd().AcceptClient(&link);
        // Posted, so it waits in the queue until the loop is pumped. The link is cast to its
        // interface before it becomes an integer, because the receiver has to cast back to exactly
        // that pointer type.
        QEL::Win32::PostMessage(hub.GetWnd().GetSafeHwnd(), WM_VY7_GET_CHANNEL_CONFIG, 0,
                                reinterpret_cast<QEL::Win32::LPARAM>(static_cast<CIVY7Client*>(&link)));
        const double cpuStart = ThreadCpuSeconds();
        std::size_t fed = 0;
        for (const auto& chunk : chunks) {
            // The buffer type wants a writable pointer, hence the cast. The next round feeds the
            // same chunks again, so parsing must leave their bytes unchanged.
            QEL::Util::CByteBuf view(const_cast<std::uint8_t*>(chunk.data()), static_cast<int>(chunk.size()));
            view.SetIndex(0, static_cast<int>(chunk.size()));
            link.OnReceive(view);
            // The queue is emptied after chunks 256, 512 and so on, which keeps it from growing
            // over the whole stream. The call after the loop handles the rest.
            if (++fed % 256 == 0)
                loop.PumpAll();
        }
        loop.PumpAll();
        // Flushed before the clock is read, so that the cost of writing out buffered data is
        // counted too.
        hub.GetListener().GetRecording().Flush(0);
        const double cpu = ThreadCpuSeconds() - cpuStart;
        recorded = hub.GetListener().GetCounters().seconds;
        // For example, 0.6 s of CPU over the 300 s stream gives 2 ms per second.
        cpuPerSecondMs = cpu * 1000.0 / kStreamSeconds;
        state.SetIterationTime(cpu);
        // The link is cut off from the window before the window closes, so it posts nothing more
        // there. The last pump then clears what is still queued.
        link.GetNotifier().SetHwnd(nullptr);
        hub.GetWnd().Close();
        loop.PumpAll();
    }
    state.counters["cpu_ms_per_s"] = cpuPerSecondMs;
    // One second has 1000 ms, so 10 ms are one percent of a core and the target of 50 ms is 5.
    state.counters["core_percent"] = cpuPerSecondMs / 10.0;
    state.counters["target_ms"] = 50;
    state.counters["recorded_s"] = static_cast<double>(recorded);
    std::printf("J8 Pro stream: %.2f ms CPU per real-time second (%.2f %% of one core; target under 50 ms), "
                "%lld of %d seconds recorded\n",
                cpuPerSecondMs, cpuPerSecondMs / 10.0, static_cast<long long>(recorded), kStreamSeconds);
}
BENCHMARK(BM_CpuPerRealTimeSecondOfAJ8ProStream)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

// Writes the same number of bytes twice, first through the recording's buffers and then as one
// plain file, and compares the two times. Running both in one round on the same disk makes the
// ratio less dependent on the machine.
void BM_WritePathOfOneHourAgainstAPlainWrite(benchmark::State& state) {
    CScratchSuite suite;
    QEL::Win32::CQueueMessageLoop loop;
    QEL::DAq::CDeviceHub hub(loop);
    hub.LoadAllChannel(kDeviceJ8Pro);
    const auto montage = Montage();
    hub.FilterChannelByProtocol(montage.data(), static_cast<int>(montage.size()));
    std::vector<QEL::VY7::Buffer::FileDataHead> heads;
    std::vector<std::vector<std::uint8_t>> second; // one second of each channel
    for (const auto code : montage) {
        const auto* info = hub.GetChannelInfo(code);
        // Skipped before either list grows, so heads and second keep matching indexes, which the
        // write loop relies on.
        if (info == nullptr)
            continue;
        heads.push_back(QEL::DAq::internal::MakeRecorderHead(
            *info, kDeviceJ8Pro, "J8P-BENCH", 46000.0, 46000.0, 46000.0, hub.GetStoredSampleShift(code)));
        // Two bytes per sample: a channel at 500 samples per second gets a block of 1000 bytes.
        second.emplace_back(static_cast<std::size_t>(info->WaveSampleFrequency) * 2, std::uint8_t{0x5A});
    }
    std::size_t bytesPerSecond = 8; // the time record
    for (const auto& s : second)
        bytesPerSecond += s.size();
    constexpr int kHour = 3600;
    double pathSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        const fs::path folder = suite.Root() / "write" / "PC_RawData";
        fs::remove_all(suite.Root() / "write");
        fs::create_directories(folder);
        auto start = std::chrono::steady_clock::now();
        {
            // The inner block ends the recording object before the clock is read, so its
            // destructor is timed along with Flush and Close.
            QEL::VY7::Buffer::CKXBuffer recording(QEL::DAq::CVY7Listener::kReadBufSeconds,
                                                  QEL::DAq::CVY7Listener::kWriteBufSeconds, 1);
            recording.Open(folder, QEL::VY7::Buffer::CKXBuffer::kModeCreate, heads.data(),
                           static_cast<unsigned>(heads.size()));
            for (int s = 0; s < kHour; ++s) {
                recording.WriteTime(s, s * 1000);
                // The channel is looked up by its id for each write, so the lookup is part of the
                // measured path.
                for (std::size_t c = 0; c < heads.size(); ++c)
                    recording.GetChannelByID(heads[c].dataID)
                        ->Write(second[c].data(), static_cast<int>(second[c].size()));
            }
            recording.Flush(1);
            recording.Close();
        }
        pathSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        {
            std::FILE* file = std::fopen((suite.Root() / "write" / "plain.dat").c_str(), "wb");
            // One block holds what all channels and the time record take in a second, so 3600
            // writes give the same total as the recording.
            std::vector<std::uint8_t> block(bytesPerSecond, 0x5A);
            for (int s = 0; s < kHour; ++s)
                std::fwrite(block.data(), 1, block.size(), file);
            // fflush hands the bytes held by stdio to the system, and fsync then waits for the
            // disk. Without the first, fsync would miss what is still in the stdio buffer.
            std::fflush(file);
            ::fsync(fileno(file));
            std::fclose(file);
        }
        plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Only the recording's time becomes the benchmark time; the plain write shows up in the
        // counters.
        state.SetIterationTime(pathSeconds);
    }
    const double mb = static_cast<double>(bytesPerSecond) * kHour / 1e6;
    state.counters["path_MB_per_s"] = mb / pathSeconds;
    state.counters["plain_MB_per_s"] = mb / plainSeconds;
    // Both sides write the same amount, so the throughput ratio is the inverse of the time ratio:
    // 4 s against a plain 2 s gives 0.5.
    state.counters["ratio"] = plainSeconds / pathSeconds;
    std::printf("write path, one hour of J8 Pro (%.1f MB): %.1f MB/s against a plain write %.1f MB/s, "
                "ratio %.2f (target at least 0.5)\n",
                mb, mb / pathSeconds, mb / plainSeconds, plainSeconds / pathSeconds);
}
// The times are overwritten in each round, so the counters and the printed line describe the last
// of the three.
BENCHMARK(BM_WritePathOfOneHourAgainstAPlainWrite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

} // namespace
