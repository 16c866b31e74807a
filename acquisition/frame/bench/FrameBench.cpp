// What the main window adds to a live night: a J8 Pro stream fed in real time
// through the link window, the listener, the channel buffers and the recording
// into the realtime view, whose sweep draws off screen at its own refresh
// period. CPU of the user-interface thread per real-time second, against the
// same stream with no view in the same run (target: under 50 ms, 5 % of one
// core, with the view).

#include "acquisition/CDeviceHub.h"
#include "acquisition/CFixedMontage.h"
#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/frame/CAcquisitionView.h"
#include "comm/devproto/CVY7Client.h"
#include "comm/devproto/VY7Commands.h"
#include "comm/devproto/VY7Messages.h"
#include "curve/CKXCurveControl.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"
#include "tools/src/vy7-recorder/CFaultInjector.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace QEL::Comm;
using namespace QEL::Comm::VY7;
using namespace QEL::Tools::Vy7Sim;

constexpr int kTicksPerSecond = 25;

// 12 s of stream; FRAME_BENCH_SECONDS shortens it for the exit check.
const int kSeconds = [] {
    const int seconds = qEnvironmentVariableIntValue("FRAME_BENCH_SECONDS");
    return seconds > 0 ? seconds : 12;
}();

class CSinkLink : public CVY7Client {
public:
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

std::array<std::uint16_t, 16> ElectrodePairs() {
    std::array<std::uint16_t, 16> pairs{};
    const auto ids = Montage();
    for (std::size_t i = 0; i < 16; ++i)
        pairs[i] = static_cast<std::uint16_t>(ids[i]);
    return pairs;
}

// The stream of `seconds`, cut at random points, grouped in ticks of 40 ms.
std::vector<std::vector<std::vector<std::uint8_t>>> Ticks(int seconds) {
    SimConfig config;
    config.channels = ElectrodePairs();
    CRecorderSimulator sim(config);
    const auto start = CSimFrameCodec::Build(kCmdStartAutoUpload, std::vector<std::uint8_t>{1});
    sim.OnReceive(start.data(), static_cast<int>(start.size()));
    std::vector<std::vector<std::vector<std::uint8_t>>> ticks;
    bool first = true;
    for (int t = 1; t <= seconds * kTicksPerSecond; ++t) {
        sim.Advance(static_cast<std::uint64_t>(t) * 1000 / kTicksPerSecond - 1);
        std::deque<std::vector<std::uint8_t>> frames;
        sim.TakeFrames(frames);
        if (first && !frames.empty()) {
            frames.pop_front(); // the start reply
            first = false;
        }
        FaultConfig cut;
        cut.randomSplits = true;
        CFaultInjector cutter(cut);
        ticks.push_back(cutter.Process(frames));
    }
    return ticks;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class CScratchSuite {
public:
    CScratchSuite()
        : m_root(fs::temp_directory_path() / ("acq-frame-bench-" + std::to_string(::getpid()))),
          m_paths(m_root / "app", "Acquisition", m_root / "data", m_root / "documents", true) {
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
    fs::path m_root;
    QEL::VY7::Common::CAppPath m_paths;
};

// Hands the recording's start to the view, as the main window does.
class CViewOwner : public QEL::DAq::CIAcquisitionOwner {
public:
    void OnRecordAlarm(const std::string&) override {}
    void OnRecordingCreated(double deviceStart) override {
        if (view != nullptr) {
            view->SetCurveTime(deviceStart);
            view->OnSweepTimer();
        }
    }
    void UpdateRecordButton() override {}
    void ShowBatteryTime(double, double) override {}
    void OnElectrodeImpedance(const unsigned char*, int) override {}
    void OnVentilatorArrived() override {}
    void OnVentilatorLeft() override {}
    void ShowTitrationMode(int) override {}
    void SyncTherapyButton() override {}
    QEL::DAq::Frame::CAcquisitionView* view = nullptr;
};

// CPU ms of the UI thread per real-time second of the stream fed in real time.
double RunLive(const std::vector<std::vector<std::vector<std::uint8_t>>>& ticks, bool withView, int& sweeps) {
    CScratchSuite suite;
    QEL::UI::CQtMessageLoop loop;
    QEL::DAq::CDeviceHub hub(loop);
    hub.LoadAllChannel(kDeviceJ8Pro);
    const auto montage = Montage();
    hub.FilterChannelByProtocol(montage.data(), static_cast<int>(montage.size()));
    hub.GetListener().SetFrameReady(1);
    CViewOwner owner;
    hub.SetOwner(&owner);
    std::unique_ptr<QEL::DAq::Frame::CAcquisitionView> view;
    if (withView) {
        view = std::make_unique<QEL::DAq::Frame::CAcquisitionView>(hub);
        view->resize(1600, 900);
        view->show();
        owner.view = view.get();
    }
    CSinkLink link;
    link.SetModel(kDeviceJ8Pro);
    link.SetSN("J8P-BENCH");
    const auto pairs = ElectrodePairs();
    link.SetChannelConfig(pairs.data(), 16);
    link.GetNotifier().SetHwnd(hub.GetWnd().GetSafeHwnd());
    hub.GetWnd().AcceptClient(&link);
    QEL::Win32::PostMessage(hub.GetWnd().GetSafeHwnd(), WM_VY7_GET_CHANNEL_CONFIG, 0,
                            reinterpret_cast<QEL::Win32::LPARAM>(static_cast<CIVY7Client*>(&link)));
    // Real time: each tick's data arrives 40 ms after the one before; the
    // loop sleeps in between, so only the work is counted.
    QEventLoop wait;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    std::size_t next = 0;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        if (next >= ticks.size()) {
            wait.quit();
            return;
        }
        for (const auto& chunk : ticks[next]) {
            QEL::Util::CByteBuf bytes(const_cast<std::uint8_t*>(chunk.data()),
                                      static_cast<int>(chunk.size()));
            bytes.SetIndex(0, static_cast<int>(chunk.size()));
            link.OnReceive(bytes);
        }
        ++next;
    });
    const double cpuStart = ThreadCpuSeconds();
    feeder.start(1000 / kTicksPerSecond);
    wait.exec();
    feeder.stop();
    const double cpu = ThreadCpuSeconds() - cpuStart;
    // The sweep's own period: max(41, 30000 / plot width) ms.
    sweeps = withView
                 ? QEL::VY7::Curve::CKXContainer::RealtimePeriod(30000, view->GetCurveWindow().width() - 175)
                 : 0;
    link.GetNotifier().SetHwnd(nullptr);
    hub.GetWnd().Close();
    loop.PumpPending();
    hub.SetOwner(nullptr);
    view.reset();
    hub.GetListener().CloseRecording();
    return cpu * 1000.0 / kSeconds;
}

void BM_LiveViewCpuPerRealTimeSecondOfAJ8ProStream(benchmark::State& state) {
    const auto ticks = Ticks(kSeconds);
    double withView = 0, without = 0;
    int sweeps = 0, none = 0;
    for (auto _ : state) {
        without = RunLive(ticks, false, none);
        withView = RunLive(ticks, true, sweeps);
        state.SetIterationTime(withView * kSeconds / 1000.0);
    }
    state.counters["cpu_ms_per_s"] = withView;
    state.counters["core_percent"] = withView / 10.0;
    state.counters["reference_ms_per_s"] = without;
    state.counters["sweep_period_ms"] = sweeps;
    std::printf("J8 Pro stream with the live view: %.2f ms CPU per real-time second (%.2f %% of one core; "
                "target under 50 ms); without the view %.2f ms (ratio %.2f); sweep every %d ms\n",
                withView, withView / 10.0, without, without > 0 ? withView / without : 0.0, sweeps);
}
BENCHMARK(BM_LiveViewCpuPerRealTimeSecondOfAJ8ProStream)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

// The application lives on main's stack: a static one would be destroyed in
// the exit handlers, after the statics Qt still needs.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
