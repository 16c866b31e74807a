// RespDetect over a ten-hour night (J8 Pro: flow, thermistor, chest and
// abdomen at 50 Hz through their filter chains, SpO2 raw), fed in one-hour
// blocks as the respiration pass feeds it. Target: under 3 s on one core and
// under 64 MB of memory growth per detector. "night_s" is the time of the
// night, "vs_plain" how many times a plain pass over the same samples that
// takes, "peak_mb" the detector's peak memory growth.
#include "foundation/devicemodels/DeviceModels.h"
#include "detection/respdetect/CRespDetectorHandle.h"
#include "tools/src/detect-eval/CAllocationMeter.h"
#include "tools/src/detect-eval/CBenchNight.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using QEL::Tools::DetectEval::CAllocationMeter;
using QEL::Tools::DetectEval::CBenchNight;

constexpr std::uint32_t kChannels[] = {6, 26, 7, 8};
constexpr std::uint32_t kSpo2 = 21;

void DetectNight(benchmark::State& state) {
    CBenchNight night({6, 26, 7, 8, kSpo2});
    if (!night.IsReady()) {
        state.SkipWithError("no night");
        return;
    }
    std::vector<std::vector<std::vector<std::uint16_t>>> channels;
    std::vector<RespChannelDesc> descs;
    for (std::uint32_t code : kChannels) {
        channels.push_back(night.FilteredBlocks(code));
        descs.push_back({kDeviceJ8Pro, static_cast<int32_t>(code),
                         static_cast<int16_t>(night.Source().RateOf(code)), 255, 10, 70, 100, 1500});
    }
    channels.push_back(night.RawBlocks(kSpo2));
    const RespSpo2Desc spo2{4, 1, 5000, 180000};
    const double plain = CBenchNight::PlainSeconds(channels);

    int events = 0;
    std::size_t peak = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        QEL::RespDetect::CRespDetectorHandle detector;
        RespDetect_SetParams(detector.get(), descs.data(), static_cast<int>(descs.size()), &spo2);
        events = 0;
        for (std::size_t b = 0; b < channels.front().size(); ++b) {
            std::vector<RespBlockData> records;
            for (std::size_t c = 0; c < channels.size(); ++c) {
                const std::vector<std::uint16_t>& block = channels[c][b];
                const int32_t code = c < descs.size() ? descs[c].channel : static_cast<int32_t>(kSpo2);
                records.push_back({kDeviceJ8Pro, code, 0, static_cast<int32_t>(block.size()), block.data()});
            }
            int n = 0;
            RespDetect_Analyze(detector.get(), records.data(), static_cast<int>(records.size()), &n);
            events += n;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = CAllocationMeter::Peak() - before;
    }
    state.counters["night_s"] = seconds;
    state.counters["vs_plain"] = seconds / plain;
    state.counters["peak_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["events"] = events;
}
BENCHMARK(DetectNight)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
