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
    static char name[] = "AutoAnalysisBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The study, written once and removed at exit.
struct Study {
    Study() : root(fs::temp_directory_path() / ("auto-analysis-bench-" + std::to_string(::getpid()))) {
        App();
        fs::remove_all(root);
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/make-study");
        QProcess process;
        process.start(program,
                      {QStringLiteral("--root"), QString::fromStdString(root.string()),
                       QStringLiteral("--model"), QStringLiteral("J8Pro"), QStringLiteral("--hours"),
                       QStringLiteral("8"), QStringLiteral("--seed"), QStringLiteral("5"),
                       QStringLiteral("--ahi"), QStringLiteral("25"), QStringLiteral("--default-analysis")});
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
        // A bad-data rule for every channel.
        if (context.m_db.OpenAnalysisDb(record / "Default") == 1) {
            context.m_db.ExecuteSql("DELETE FROM RuleBadDataTable");
            context.m_db.ExecuteSql(
                "INSERT INTO RuleBadDataTable SELECT WaveName, 30000, 5 FROM ChannelInfoTable");
        }
        context.m_db.CloseAnalysisDb();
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
};

Study& TheStudy() {
    static Study study;
    return study;
}

// The plain reference: the pass's blocks of its channels read and summed.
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

enum class Pass { BadData, Snore, Spo2, Respiration, Leg, Ecg, HrvPttSt, All };

// The worker's progress without a window: every question answered OK.
struct QuietProgress : CIAutoAnalysisProgress {
    void ShowText(const std::string&) override {}
    StudyMessageAnswer Ask(const StudyMessage&) override { return StudyMessageAnswer::Ok; }
    void Close() override {}
};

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

    double passSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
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
