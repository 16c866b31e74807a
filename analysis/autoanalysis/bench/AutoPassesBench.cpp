// The bad-data, snore and SpO2 passes of the automatic analysis over an
// 8-hour synthetic J8 Pro study with the detection libraries: each pass's
// wall time ("pass_s", database writes included) against a plain reference
// in the same run that reads the same blocks of the same channels and sums
// the samples ("of_plain_read"). The bad-data pass has a rule for every
// channel of the study. The study is written once per run by the make-study
// program beside the benchmark into a temporary folder. The respiration
// pass reads the channels selected for type 5 (and SpO2), the leg pass both
// leg channels, the ECG block (R waves and ECG events) channel 4882, the R waves with HRV, PTT and ST
// channels 4882 and 12 (pulse); the whole job ("all") runs the worker
// with every field set and reads every channel for its reference.
#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/autoanalysis/EcgPasses.h"
#include "analysis/autoanalysis/LegPass.h"
#include "analysis/autoanalysis/RespirationPass.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/autoanalysis/bench/BenchStudy.h"
#include "buffer/CKXBuffer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;
using QEL::VY7::Buffer::CKXBuffer;

namespace {

// The study, written once per run; a bad-data rule for every channel.
Bench::BenchStudy& TheStudy() {
    static Bench::BenchStudy study(
        "auto-analysis-bench", {QStringLiteral("--ahi"), QStringLiteral("25")}, [](AnalysisContext& context) {
            if (context.m_db.OpenAnalysisDb(std::filesystem::path(context.m_strPatientFolder) / "Default") ==
                1) {
                context.m_db.ExecuteSql("DELETE FROM RuleBadDataTable");
                context.m_db.ExecuteSql("INSERT INTO RuleBadDataTable SELECT "
                                        "WaveName, 30000, 5 FROM ChannelInfoTable");
            }
            context.m_db.CloseAnalysisDb();
        });
    return study;
}

enum class Pass { BadData, Snore, Spo2, Respiration, Leg, Ecg, HrvPttSt, All };

// The worker's progress without a window: every question answered OK.
struct QuietProgress : CIAutoAnalysisProgress {
    void ShowText(const std::string&) override {}
    StudyMessageAnswer Ask(const StudyMessage&) override { return StudyMessageAnswer::Ok; }
    void Close() override {}
};

void RunPass(benchmark::State& state, Pass which) {
    Bench::BenchStudy& study = TheStudy();
    CKXBuffer recording(3602, 1, 0);
    CStudyDatabase db;
    AnalysedRange range;
    if (!Bench::OpenStudy(state, study, recording, db, range))
        return;
    db.CloseAnalysisDb();
    std::vector<int> channels;
    if (which == Pass::BadData || which == Pass::All)
        for (const ChannelInfoRow& row : study.pass.channels)
            channels.push_back(row.WaveNumber);
    else if (which == Pass::Respiration)
        channels = {6, 26, 7, 8, 21};
    else if (which == Pass::Leg)
        channels = {kFirstLegChannel, kSecondLegChannel};
    else if (which == Pass::Ecg)
        channels = {4882};
    else if (which == Pass::HrvPttSt)
        channels = {4882, 12};
    else
        channels.push_back(which == Pass::Snore ? 18 : 21);

    Bench::TimePass(state, recording, range, channels, [&] {
        PassResults results;
        if (which == Pass::BadData)
            BadDataAutoAnalysis(range, recording, db, study.pass);
        else if (which == Pass::Snore)
            SnoreEventAutoAnalysis(range, recording, db, study.pass, results);
        else if (which == Pass::Spo2)
            SpO2EventAutoAnalysis(range, recording, db, study.pass);
        else if (which == Pass::Respiration)
            RespirationEventAutoAnalysis(range, recording, db, study.pass);
        else if (which == Pass::Leg)
            PLMEventAutoAnalysis(range, recording, db, study.pass);
        else if (which == Pass::Ecg)
            EcgAutoAnalysisBlock(
                EcgBlockJobs{true, false, false, false}, range, recording, db, study.pass,
                [](const std::string&) {}, results);
        else if (which == Pass::HrvPttSt)
            EcgAutoAnalysisBlock(
                EcgBlockJobs{false, true, true, true}, range, recording, db, study.pass,
                [](const std::string&) {}, results);
        else {
            AutoAnalysisJob job;
            std::string error;
            ParseJobList("all", job, error);
            QuietProgress progress;
            CAutoAnalysisRunner::AutoAnalysisThreadFunc(job, study.pass, progress, results);
        }
    });
}

void BadDataPass(benchmark::State& state) {
    RunPass(state, Pass::BadData);
}
void SnorePass(benchmark::State& state) {
    RunPass(state, Pass::Snore);
}
void Spo2Pass(benchmark::State& state) {
    RunPass(state, Pass::Spo2);
}

BENCHMARK(BadDataPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SnorePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Spo2Pass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void RespirationPass(benchmark::State& state) {
    RunPass(state, Pass::Respiration);
}
void LegPass(benchmark::State& state) {
    RunPass(state, Pass::Leg);
}
// R waves and ECG events on one EcgDetect object.
void EcgPass(benchmark::State& state) {
    RunPass(state, Pass::Ecg);
}
// R waves, then HRV, PTT and ST on the same object.
void HrvPttStPasses(benchmark::State& state) {
    RunPass(state, Pass::HrvPttSt);
}
// Every field of the job, with the passes the worker has.
void WholeJob(benchmark::State& state) {
    RunPass(state, Pass::All);
}
BENCHMARK(RespirationPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LegPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EcgPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HrvPttStPasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WholeJob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
