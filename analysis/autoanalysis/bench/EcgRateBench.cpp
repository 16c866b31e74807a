// The R-wave and ECG event passes on an ECG faster than the detector takes:
// two 8-hour synthetic J8 Pro nights of the same seed, one with its ECG lead
// LL-RA (channel 4882) drawn at 4000 Hz as an EDF import may bring it, the
// other at 250 Hz, each written once per run by the make-study program beside
// the benchmark. Each iteration runs the pass on both nights; "pass_s" is the
// 4000-Hz night, "at_250_hz_s" the 250-Hz one, and "of_250_hz" how many times
// the 250-Hz pass the 4000-Hz one costs for the same hours of night. The
// 4000-Hz ECG is read and filtered at its own rate and brought down to the
// detector's 2000 Hz, so the ratio is at least 8 from the samples alone.
#include "analysis/autoanalysis/EcgPasses.h"
#include "analysis/autoanalysis/bench/BenchStudy.h"

#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;
using QEL::VY7::Buffer::CKXBuffer;

namespace {

using Clock = std::chrono::steady_clock;

Bench::BenchStudy& Night(int rateHz) {
    static Bench::BenchStudy at250("ecg-rate-bench-250",
                                   {QStringLiteral("--rate"), QStringLiteral("LL-RA=250")});
    static Bench::BenchStudy at4000("ecg-rate-bench-4000",
                                    {QStringLiteral("--rate"), QStringLiteral("LL-RA=4000")});
    return rateHz == 4000 ? at4000 : at250;
}

// One opened night and the pass over its analysed range.
struct OpenNight {
    explicit OpenNight(Bench::BenchStudy& s) : study(s) {}
    bool Open(benchmark::State& state) {
        if (!Bench::OpenStudy(state, study, recording, db, range))
            return false;
        db.CloseAnalysisDb();
        return true;
    }
    double Seconds() {
        PassResults results;
        const auto start = Clock::now();
        EcgAutoAnalysisBlock(
            EcgBlockJobs{true, false, false, false}, range, recording, db, study.pass,
            [](const std::string&) {}, results);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    Bench::BenchStudy& study;
    CKXBuffer recording{3602, 1, 0};
    CStudyDatabase db;
    AnalysedRange range;
};

void EcgPassAt4000HzAgainst250Hz(benchmark::State& state) {
    OpenNight fast(Night(4000));
    OpenNight reference(Night(250));
    if (!fast.Open(state) || !reference.Open(state))
        return;
    double fastSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const double seconds = fast.Seconds();
        state.SetIterationTime(seconds);
        fastSeconds += seconds;
        referenceSeconds += reference.Seconds();
    }
    const double n = static_cast<double>(state.iterations());
    const double hours = (fast.range.end - fast.range.start) / 3600000.0;
    state.counters["pass_s"] = fastSeconds / n;
    state.counters["at_250_hz_s"] = referenceSeconds / n;
    state.counters["of_250_hz"] = referenceSeconds > 0 ? fastSeconds / referenceSeconds : 0;
    state.counters["hours"] = hours;
    state.counters["hours_250_hz"] = (reference.range.end - reference.range.start) / 3600000.0;
}
BENCHMARK(EcgPassAt4000HzAgainst250Hz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
