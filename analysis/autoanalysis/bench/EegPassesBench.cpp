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
#include "buffer/CKXBuffer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;
using QEL::VY7::Buffer::CKXBuffer;

namespace {

using Clock = std::chrono::steady_clock;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "AutoAnalysisEegBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The study, written and staged once and removed at exit.
struct Study {
    Study() : root(fs::temp_directory_path() / ("auto-analysis-eeg-bench-" + std::to_string(::getpid()))) {
        App();
        fs::remove_all(root);
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/make-study");
        QProcess process;
        process.start(program, {QStringLiteral("--root"), QString::fromStdString(root.string()),
                                QStringLiteral("--model"), QStringLiteral("J8Pro"), QStringLiteral("--hours"),
                                QStringLiteral("8"), QStringLiteral("--seed"), QStringLiteral("5"),
                                QStringLiteral("--default-analysis")});
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            std::fprintf(stderr, "make-study failed: %s\n", process.readAllStandardError().constData());
            return;
        }
        std::istringstream lines(process.readAllStandardOutput().toStdString());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("record=", 0) == 0)
                record = line.substr(7);
            else if (line.rfind("recording=", 0) == 0)
                recording = line.substr(10);
        }
        context.m_strPatientFolder = record;
        context.m_strAnalysisName = "Default";
        context.m_strRawDataPath = recording;
        context.m_strNotchFrequency = "50";
        context.m_strDeviceModel = "J8 Pro";
        pass = CAutoAnalysisRunner::Snapshot(context, LibraryDetectors());
    }
    ~Study() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    fs::path record;
    fs::path recording;
    AnalysisContext context;
    PassContext pass;
    bool staged = false;
};

Study& TheStudy() {
    static Study study;
    return study;
}

long long PlainRead(CKXBuffer& recording, const AnalysedRange& range, const std::vector<int>& channels) {
    long long sum = 0;
    for (int code : channels)
        for (const AnalysedRange& block : RawBlocks(range)) {
            int count = 0;
            const std::uint16_t* samples =
                recording.GetData(static_cast<std::uint32_t>(code), block.start, block.end, count);
            for (int i = 0; samples != nullptr && i < count; ++i)
                sum += samples[i];
        }
    return sum;
}

int SelectedChannel(CStudyDatabase& db, const char* sql) {
    std::vector<std::string> rows;
    db.SelectIntColumnAsStrings(sql, {}, rows);
    return rows.empty() ? -1 : std::atoi(rows.back().c_str());
}

enum class Pass { Staging, KComplex, Spindle, Arousal, EyeMove };

void RunPass(benchmark::State& state, Pass which) {
    Study& study = TheStudy();
    if (study.record.empty()) {
        state.SkipWithError("the study could not be written");
        return;
    }
    CKXBuffer recording(3602, 1, 0);
    if (recording.Open(study.recording, CKXBuffer::kModeRead, nullptr, 0) != 1) {
        state.SkipWithError("the recording cannot be opened");
        return;
    }
    CStudyDatabase db;
    db.OpenAnalysisDb(study.record / "Default");
    const AnalysedRange range = ReadAnalysedRange(recording, db);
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
        SleepStageAutoAnalysis(range, recording, db, study.pass);
        study.staged = true;
    }

    double passSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PassResults results;
        switch (which) {
            case Pass::Staging:
                SleepStageAutoAnalysis(range, recording, db, study.pass);
                study.staged = true;
                break;
            case Pass::KComplex:
                JudgeKAutoAnalysis(range, recording, db, study.pass, results);
                break;
            case Pass::Spindle:
                JudgeSpindleAutoAnalysis(range, recording, db, study.pass, results);
                break;
            case Pass::Arousal:
                ArousalAutoAnalysis(range, recording, db, study.pass, results);
                break;
            case Pass::EyeMove:
                EyeMoveAutoAnalysis(range, recording, db, study.pass);
                break;
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainRead(recording, range, channels));
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        passSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pass_s"] = passSeconds / n;
    state.counters["plain_read_s"] = plainSeconds / n;
    state.counters["of_plain_read"] = plainSeconds > 0 ? passSeconds / plainSeconds : 0;
    state.counters["channels"] = static_cast<double>(channels.size());
    state.counters["hours"] = (range.end - range.start) / 3600000.0;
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
