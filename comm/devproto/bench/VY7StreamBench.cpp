// Parsing a night: how long the VY7 client needs for a 10-hour J8 Pro stream
// (250 Hz 24-bit EEG/ECG, 50 Hz slow channels, 1 Hz status), cut at random
// points, with no owner window (records go straight back to their pools).
// Target: under 1 s on one core. The stream is one simulated minute made by
// the recorder simulator, fed 600 times.
//
// Printed: the stream's wall time (stream_s), how many times faster than real
// time that is (x_realtime, 36,000 s of recording per stream_s), and the ratio
// to a plain reference measured in the same run (vs_plain): a loop that only
// checks every frame's CRC and copies its content out, the least any receiver
// must do.
//
// The second benchmark is the acquisition's path for one hour of the stream:
// every record is posted to an owner window whose own thread releases it, so
// records are taken on one thread and given back on another (the pools'
// hardest case).

#include "comm/devproto/CVY7Client.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "comm/devproto/VY7Commands.h"
#include "comm/devproto/VY7Messages.h"
#include "foundation/utility/CCRC.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "tools/src/vy7-recorder/CFaultInjector.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace QEL::Comm;
using namespace QEL::Comm::VY7;
using namespace QEL::Tools::Vy7Sim;

constexpr int kMinutes = 600;
constexpr double kRecordingSeconds = kMinutes * 60.0;

class CSinkLink : public CVY7Client {
public:
    ~CSinkLink() override { CancelPendingRetries(); }
    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void*, int) override { return 1; }
    void Close() override {}
};

std::deque<std::vector<std::uint8_t>> OneMinuteOfJ8Pro() {
    CRecorderSimulator sim;
    // The start command puts the simulator into streaming.
    const auto start = CSimFrameCodec::Build(kCmdStartAutoUpload, std::vector<std::uint8_t>{1});
    sim.OnReceive(start.data(), static_cast<int>(start.size()));
    sim.Advance(60 * 1000 - 1);
    std::deque<std::vector<std::uint8_t>> frames;
    sim.TakeFrames(frames);
    frames.pop_front(); // the start reply
    return frames;
}

std::vector<std::vector<std::uint8_t>> CutAtRandomPoints(std::deque<std::vector<std::uint8_t>> frames) {
    FaultConfig config;
    config.randomSplits = true;
    CFaultInjector cutter(config);
    return cutter.Process(frames);
}

// Hands `minutes` times the chunks of one minute to the link, as the transport would.
void Feed(CVY7Client& link, const std::vector<std::vector<std::uint8_t>>& chunks, int minutes) {
    for (int minute = 0; minute < minutes; ++minute) {
        for (const auto& chunk : chunks) {
            QEL::Util::CByteBuf view(const_cast<std::uint8_t*>(chunk.data()), static_cast<int>(chunk.size()));
            view.SetIndex(0, static_cast<int>(chunk.size()));
            link.OnReceive(view);
        }
    }
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The plain reference: whole frames one after another, CRC and copy only.
double PlainSeconds(const std::vector<std::uint8_t>& stream) {
    unsigned char content[512];
    unsigned sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int minute = 0; minute < kMinutes; ++minute) {
        for (std::size_t at = 0; at + 8 <= stream.size();) {
            const std::uint8_t* frame = stream.data() + at;
            const int length = frame[3] | (frame[4] << 8);
            const int total = length + 8;
            const unsigned crc = QEL::Util::CCRC::GetCRC1021H(frame, total - 2, 0);
            if (crc == static_cast<unsigned>(frame[total - 2] | (frame[total - 1] << 8)))
                std::memcpy(content, frame + 6, static_cast<std::size_t>(length));
            sink += content[0];
            at += static_cast<std::size_t>(total);
        }
        benchmark::DoNotOptimize(sink);
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_ParseTenHourJ8ProStream(benchmark::State& state) {
    const auto frames = OneMinuteOfJ8Pro();
    std::vector<std::uint8_t> whole;
    for (const auto& frame : frames)
        whole.insert(whole.end(), frame.begin(), frame.end());
    const auto chunks = CutAtRandomPoints(frames);
    double parse = 0;
    double plain = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CSinkLink link;
        link.SetChannelConfig(std::vector<unsigned short>(16, 1).data(), 16);
        Feed(link, chunks, kMinutes);
        benchmark::DoNotOptimize(link.GetParsedFrameCount());
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(seconds);
        parse += seconds;
        plain += PlainSeconds(whole);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMinutes *
                            static_cast<std::int64_t>(whole.size()));
    state.counters["stream_MB"] = static_cast<double>(whole.size()) * kMinutes / 1e6;
    state.counters["stream_s"] = parse / iterations;
    state.counters["x_realtime"] = kRecordingSeconds / (parse / iterations);
    state.counters["vs_plain"] = parse / plain;
}
BENCHMARK(BM_ParseTenHourJ8ProStream)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// An owner window on its own thread that releases every record it gets.
class COwnerThread {
public:
    COwnerThread() {
        m_thread = std::thread([this] {
            QEL::Win32::CQueueMessageLoop loop;
            const QEL::Win32::HWND hwnd = QEL::Win32::CreateWindowHandle(
                loop, [this](QEL::Win32::HWND, QEL::Win32::UINT m, QEL::Win32::WPARAM, QEL::Win32::LPARAM l) {
                    Release(m, l);
                    return QEL::Win32::LRESULT{0};
                });
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_hwnd = hwnd;
            }
            m_ready.notify_all();
            while (!m_stop.load())
                loop.PumpFor(std::chrono::milliseconds(5));
            loop.PumpAll();
            QEL::Win32::DestroyWindow(hwnd);
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return m_hwnd != nullptr; });
    }
    ~COwnerThread() {
        m_stop.store(true);
        m_thread.join();
    }
    QEL::Win32::HWND Hwnd() const { return m_hwnd; }
    std::uint64_t Released() const { return m_released.load(); }

private:
    void Release(QEL::Win32::UINT message, QEL::Win32::LPARAM record) {
        switch (message) {
            case WM_VY7_EEG_ECG_DATA24:
                reinterpret_cast<CVY7EEGECGData24*>(record)->Release();
                break;
            case WM_VY7_OTHER_DATA_50HZ:
                reinterpret_cast<CVY7OtherData50Hz*>(record)->Release();
                break;
            case WM_VY7_OTHER_DATA_1HZ:
                reinterpret_cast<CVY7OtherData1Hz*>(record)->Release();
                break;
            default:
                return;
        }
        m_released.fetch_add(1, std::memory_order_relaxed);
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    QEL::Win32::HWND m_hwnd = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_released{0};
    std::thread m_thread;
};

void BM_OneHourToAnOwnerOnAnotherThread(benchmark::State& state) {
    constexpr int kHourMinutes = 60;
    const auto frames = OneMinuteOfJ8Pro();
    const auto chunks = CutAtRandomPoints(frames);
    const std::uint64_t recordsPerMinute = frames.size();
    double total = 0;
    for (auto _ : state) {
        COwnerThread owner;
        const std::uint64_t before = owner.Released();
        const auto start = std::chrono::steady_clock::now();
        {
            CSinkLink link;
            link.GetNotifier().SetHwnd(owner.Hwnd());
            link.SetChannelConfig(std::vector<unsigned short>(16, 1).data(), 16);
            Feed(link, chunks, kHourMinutes);
            // Done when the owner has given every record back.
            while (owner.Released() - before < recordsPerMinute * kHourMinutes)
                std::this_thread::yield();
        }
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double perStream = total / static_cast<double>(state.iterations());
    state.counters["stream_s"] = perStream;
    state.counters["x_realtime"] = kHourMinutes * 60.0 / perStream;
}
BENCHMARK(BM_OneHourToAnOwnerOnAnotherThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
