// Parsing a night: how long the VY7 client needs for a 10-hour J8 Pro stream
// (250 Hz 24-bit EEG/ECG, 50 Hz slow channels, 1 Hz status), cut at random
// points, with no owner window (records go straight back to their pools).
// Target: under 1 s on one core. The stream is one simulated minute made by
// the recorder simulator, fed 600 times.

#include "comm/devproto/CVY7Client.h"
#include "tools/src/vy7-recorder/CFaultInjector.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

namespace {

using namespace QEL::Comm;
using namespace QEL::Comm::VY7;
using namespace QEL::Tools::Vy7Sim;

class CSinkLink : public CVY7Client {
public:
    ~CSinkLink() override { CancelPendingRetries(); }
    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void*, int) override { return 1; }
    void Close() override {}
};

std::vector<std::vector<std::uint8_t>> OneMinuteOfJ8Pro() {
    CRecorderSimulator sim;
    // The start command puts the simulator into streaming.
    const auto start = CSimFrameCodec::Build(0x0343, std::vector<std::uint8_t>{1});
    sim.OnReceive(start.data(), static_cast<int>(start.size()));
    sim.Advance(60 * 1000 - 1);
    std::deque<std::vector<std::uint8_t>> frames;
    sim.TakeFrames(frames);
    frames.pop_front(); // the start reply
    FaultConfig config;
    config.randomSplits = true;
    CFaultInjector cutter(config);
    return cutter.Process(frames);
}

void BM_ParseTenHourJ8ProStream(benchmark::State& state) {
    const auto chunks = OneMinuteOfJ8Pro();
    std::size_t minuteBytes = 0;
    for (const auto& chunk : chunks)
        minuteBytes += chunk.size();
    for (auto _ : state) {
        CSinkLink link;
        link.SetChannelConfig(std::vector<unsigned short>(16, 1).data(), 16);
        for (int minute = 0; minute < 600; ++minute) {
            for (const auto& chunk : chunks) {
                QEL::Util::CByteBuf view(const_cast<std::uint8_t*>(chunk.data()),
                                         static_cast<int>(chunk.size()));
                view.SetIndex(0, static_cast<int>(chunk.size()));
                link.OnReceive(view);
            }
        }
        benchmark::DoNotOptimize(link.GetParsedFrameCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 600 *
                            static_cast<std::int64_t>(minuteBytes));
    state.counters["stream_MB"] = static_cast<double>(minuteBytes) * 600 / 1e6;
}
BENCHMARK(BM_ParseTenHourJ8ProStream)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
