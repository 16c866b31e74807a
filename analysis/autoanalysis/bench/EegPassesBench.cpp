// The sleep staging, K-complex, spindle, arousal and eye-movement passes over
// an 8-hour synthetic J8 Pro study with the detection libraries: each pass's
// wall time ("pass_s", database writes included) against a plain reference
// in the same run that reads the same blocks of the same channels and sums
// the samples ("of_plain_read"). The study is written once per run by the
// make-study program beside the benchmark into a temporary folder and staged
// once before the EEG-event passes, which keep events in scored sleep only.
#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/autoanalysis/EegEventPasses.h"
#include "analysis/autoanalysis/EyeMovePass.h"
#include "analysis/autoanalysis/StagingPass.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/autoanalysis/bench/BenchStudy.h"
#include "buffer/CKXBuffer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;
using QEL::VY7::Buffer::CKXBuffer;

namespace {

// The study, written once per run and staged once before the EEG-event passes.
struct Study {
    Bench::BenchStudy written{"auto-analysis-eeg-bench", {}};
    bool staged = false;
};

Study& TheStudy() {
    static Study study;
    return study;
}

int SelectedChannel(CStudyDatabase& db, const char* sql) {
    std::vector<std::string> rows;
    db.SelectIntColumnAsStrings(sql, {}, rows);
    return rows.empty() ? -1 : std::atoi(rows.back().c_str());
}

enum class Pass { Staging, KComplex, Spindle, Arousal, EyeMove };

void RunPass(benchmark::State& state, Pass which) {
    Study& study = TheStudy();
    CKXBuffer recording(3602, 1, 0);
    CStudyDatabase db;
    AnalysedRange range;
    if (!Bench::OpenStudy(state, study.written, recording, db, range))
        return;
    std::vector<int> channels;
    switch (which) {
        case Pass::Staging:
            channels = {SelectedChannel(db, "SELECT WaveNameNumber FROM SleepStageToWaveNumber WHERE "
                                            "EventTypeNumber = 2 AND CurrentMainWaveFlag = 1"),
                        kEog1Channel, kEog2Channel};
            break;
        case Pass::KComplex:
        case Pass::Spindle:
            channels = {SelectedChannel(
                db, which == Pass::KComplex ? "SELECT WaveNameNumber FROM CharacteristicWaveToWaveNumber "
                                              "WHERE EventTypeSubNumber = 1 AND CurrentMainWaveFlag = 1"
                                            : "SELECT WaveNameNumber FROM CharacteristicWaveToWaveNumber "
                                              "WHERE EventTypeSubNumber = 2 AND CurrentMainWaveFlag = 1")};
            break;
        case Pass::Arousal:
            channels = {SelectedChannel(db,
                                        "SELECT WaveNameNumber FROM EventTypeNumberToWaveNumberTable WHERE "
                                        "EventTypeNumber = 3 AND CurrentMainWaveFlag = 1")};
            break;
        case Pass::EyeMove:
            channels = {kEog1Channel, kEog2Channel};
            break;
    }
    db.CloseAnalysisDb();
    if (!study.staged && which != Pass::Staging && which != Pass::EyeMove) {
        SleepStageAutoAnalysis(range, recording, db, study.written.pass);
        study.staged = true;
    }

    Bench::TimePass(state, recording, range, channels, [&] {
        PassResults results;
        switch (which) {
            case Pass::Staging:
                SleepStageAutoAnalysis(range, recording, db, study.written.pass);
                study.staged = true;
                break;
            case Pass::KComplex:
                JudgeKAutoAnalysis(range, recording, db, study.written.pass, results);
                break;
            case Pass::Spindle:
                JudgeSpindleAutoAnalysis(range, recording, db, study.written.pass, results);
                break;
            case Pass::Arousal:
                ArousalAutoAnalysis(range, recording, db, study.written.pass, results);
                break;
            case Pass::EyeMove:
                EyeMoveAutoAnalysis(range, recording, db, study.written.pass);
                break;
        }
    });
}

void StagingPass(benchmark::State& state) {
    RunPass(state, Pass::Staging);
}
void KComplexPass(benchmark::State& state) {
    RunPass(state, Pass::KComplex);
}
void SpindlePass(benchmark::State& state) {
    RunPass(state, Pass::Spindle);
}
void ArousalPass(benchmark::State& state) {
    RunPass(state, Pass::Arousal);
}
void EyeMovePass(benchmark::State& state) {
    RunPass(state, Pass::EyeMove);
}

BENCHMARK(StagingPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(KComplexPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SpindlePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ArousalPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(EyeMovePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
