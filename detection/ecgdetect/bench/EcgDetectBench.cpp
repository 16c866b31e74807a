// EcgDetect over a ten-hour night (the J8 Pro's ECG filtered as the R-wave
// pass filters it, the pulse raw), served through the data-supply callback
// from memory, so that only the library is timed. One benchmark per call
// with its target on one core: R waves and labels under 3 s, arrhythmias
// under 0.2 s, HRV under 1 s, PTT under 2 s, ST under 2 s; each under 64 MB
// of memory growth. "night_s" is the time of the call, "vs_plain" how many
// times a plain pass over the ECG samples that takes, "peak_mb" the peak
// memory growth during the call.
#include "detection/ecgdetect/CEcgDetectorHandle.h"
#include "tools/src/detect-eval/CAllocationMeter.h"
#include "tools/src/detect-eval/CBenchNight.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using QEL::Tools::DetectEval::CAllocationMeter;
using QEL::Tools::DetectEval::CBenchNight;

constexpr std::uint32_t kEcg = 4882;
constexpr std::uint32_t kPulse = 12;

struct Night {
    std::vector<std::uint16_t> ecg;
    std::vector<std::uint16_t> pulse;
    int ecgRate = 0;
    int pulseRate = 0;
    int seconds = 0;
    double plain = 0.0;

    static const uint16_t* Supply(void* context, int kind, int timeMs, int lengthMs) {
        const Night* night = static_cast<const Night*>(context);
        const std::vector<std::uint16_t>& v = kind == 1 ? night->ecg : night->pulse;
        const int rate = kind == 1 ? night->ecgRate : night->pulseRate;
        const std::size_t from = static_cast<std::size_t>(static_cast<long long>(timeMs) * rate / 1000);
        const std::size_t n = static_cast<std::size_t>(static_cast<long long>(lengthMs) * rate / 1000);
        return from + n <= v.size() ? v.data() + from : nullptr;
    }
};

std::unique_ptr<Night> Render(int seed, bool badData) {
    auto n = std::make_unique<Night>();
    CBenchNight source({kEcg, kPulse}, seed, badData);
    if (!source.IsReady()) {
        return n;
    }
    const auto ecg = source.FilteredBlocks(kEcg);
    const auto pulse = source.RawBlocks(kPulse);
    for (const auto& b : ecg) {
        n->ecg.insert(n->ecg.end(), b.begin(), b.end());
    }
    for (const auto& b : pulse) {
        n->pulse.insert(n->pulse.end(), b.begin(), b.end());
    }
    n->ecgRate = source.Source().RateOf(kEcg);
    n->pulseRate = source.Source().RateOf(kPulse);
    n->seconds = static_cast<int>(n->ecg.size() / static_cast<std::size_t>(std::max(1, n->ecgRate)));
    n->plain = CBenchNight::PlainSeconds({ecg});
    return n;
}

const Night& TheNight() {
    static const std::unique_ptr<Night> night = Render(1, true);
    return *night;
}

// An object with the night told and its beats detected (not timed).
void Prepare(EcgDetector* d, const Night& night, bool detect) {
    EcgDetect_SetDataCallback(d, &Night::Supply, const_cast<Night*>(&night));
    EcgDetect_SetSignal(d, 1, night.ecgRate, night.seconds);
    EcgDetect_SetSignal(d, 2, night.pulseRate, night.seconds);
    if (detect) {
        EcgDetect_DetectRWaves(d);
    }
}

void Measure(benchmark::State& state, bool detect, const std::function<int(EcgDetector*)>& call) {
    const Night& night = TheNight();
    if (night.ecg.empty()) {
        state.SkipWithError("no night");
        return;
    }
    std::size_t peak = 0;
    double seconds = 0.0;
    int items = 0;
    for (auto _ : state) {
        QEL::EcgDetect::CEcgDetectorHandle detector;
        Prepare(detector.get(), night, detect);
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        items = call(detector.get());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = CAllocationMeter::Peak() - before;
    }
    state.counters["night_s"] = seconds;
    state.counters["vs_plain"] = seconds / night.plain;
    state.counters["peak_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["items"] = items;
}

void RWavesAndLabels(benchmark::State& state) {
    Measure(state, false, [](EcgDetector* d) {
        EcgDetect_DetectRWaves(d);
        int count = 0;
        EcgDetect_GetRWaves(d, &count);
        return count;
    });
}

void Arrhythmias(benchmark::State& state) {
    Measure(state, true, [](EcgDetector* d) {
        EcgDetect_AnalyzeArrhythmia(d, ArrhythmiaRuleInput{90, 40, 3000, 3, 120, 100, 10000});
        return EcgDetect_GetArrhythmiaResult(d)->count;
    });
}

void Hrv(benchmark::State& state) {
    Measure(state, true, [](EcgDetector* d) {
        EcgDetect_SetHrvBands(d, HrvBandLimits{0, 0.04, 0.04, 0.15, 0.15, 0.4});
        EcgDetect_AnalyzeHrv(d);
        int count = 0;
        EcgDetect_GetHrvResult(d, &count);
        return count;
    });
}

void Ptt(benchmark::State& state) {
    Measure(state, true, [](EcgDetector* d) {
        EcgDetect_SetPttParams(d, 120, 80);
        const PttResult* result = EcgDetect_AnalyzePtt(d);
        return result != nullptr ? result->count : 0;
    });
}

void St(benchmark::State& state) {
    Measure(state, true, [](EcgDetector* d) {
        const Night& night = TheNight();
        EcgDetect_AnalyzeSt(d,
                            StAnalysisInput{night.ecgRate, night.seconds, -75, 69, 132, 171, 8, 0, {0, 0}});
        return EcgDetect_GetStResult(d)->count;
    });
}

// The same heart with and without the night's artefacts on its ECG (seed
// 15: mains hum twice and 15 s of an amplifier swinging into both rails):
// "time_ratio" and "memory_ratio" are the artefact night's time and peak
// memory growth over the clean night's, measured one after the other in
// this run; the memory may grow by 10 % at most.
void RWavesThroughArtefacts(benchmark::State& state) {
    static const std::unique_ptr<Night> clean = Render(15, false);
    static const std::unique_ptr<Night> artefacts = Render(15, true);
    if (clean->ecg.empty() || artefacts->ecg.empty()) {
        state.SkipWithError("no night");
        return;
    }
    auto run = [](const Night& night, double& seconds, std::size_t& peak) {
        QEL::EcgDetect::CEcgDetectorHandle detector;
        Prepare(detector.get(), night, false);
        const std::size_t before = CAllocationMeter::Current();
        CAllocationMeter::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        EcgDetect_DetectRWaves(detector.get());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = CAllocationMeter::Peak() - before;
        int count = 0;
        EcgDetect_GetRWaves(detector.get(), &count);
        return count;
    };
    double cleanSeconds = 0.0;
    double artefactSeconds = 0.0;
    std::size_t cleanPeak = 0;
    std::size_t artefactPeak = 0;
    int cleanBeats = 0;
    int artefactBeats = 0;
    for (auto _ : state) {
        cleanBeats = run(*clean, cleanSeconds, cleanPeak);
        artefactBeats = run(*artefacts, artefactSeconds, artefactPeak);
    }
    state.counters["night_s"] = artefactSeconds;
    state.counters["time_ratio"] = artefactSeconds / cleanSeconds;
    state.counters["peak_mb"] = static_cast<double>(artefactPeak) / (1 << 20);
    state.counters["memory_ratio"] =
        static_cast<double>(artefactPeak) / static_cast<double>(std::max<std::size_t>(cleanPeak, 1));
    state.counters["beats_ratio"] = static_cast<double>(artefactBeats) / std::max(cleanBeats, 1);
}

BENCHMARK(RWavesAndLabels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RWavesThroughArtefacts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Arrhythmias)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Hrv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Ptt)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(St)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
