/*
 * Prepares a synthetic night for the benchmarks and times passes over it. The BenchStudy
 * constructor runs make-study, picks the two paths from its output and takes the pass context from
 * them; an empty record path marks a failure. OpenStudy checks for that mark and opens the
 * recording, after which TimePass runs the pass and a plain read in turn. The study must outlive
 * both, since its destructor deletes the folder.
 */
#include "analysis/autoanalysis/bench/BenchStudy.h"

#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/autoanalysis/DetectorApis.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::VY7::Analysis::Auto::Bench {

namespace {

using Clock = std::chrono::steady_clock;

// make-study is found beside the benchmark through the application's folder.
QCoreApplication& App() {
    // QCoreApplication keeps referring to argc and argv, so they must live as long as the
    // application object.
    static int argc = 1;
    static char name[] = "AutoAnalysisBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The sum is returned so that the caller can keep the compiler from dropping the reads. A block
// without data adds nothing.
long long PlainRead(Buffer::CKXBuffer& recording, const AnalysedRange& range,
                    const std::vector<int>& channels) {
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

} // namespace

// The process id keeps parallel runs apart, and the tag keeps apart several studies of one
// process.
BenchStudy::BenchStudy(const std::string& tag, const QStringList& extraArgs,
                       const std::function<void(AnalysisContext&)>& prepare)
    : root(fs::temp_directory_path() / (tag + "-" + std::to_string(::getpid()))) {
    // applicationDirPath below needs an existing application object.
    App();
    fs::remove_all(root);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/make-study");
    QStringList args{QStringLiteral("--root"),  QString::fromStdString(root.string()),
                     QStringLiteral("--model"), QStringLiteral("J8Pro"),
                     QStringLiteral("--hours"), QStringLiteral("8"),
                     QStringLiteral("--seed"),  QStringLiteral("5")};
    args << extraArgs << QStringLiteral("--default-analysis");
    QProcess process;
    process.start(program, args);
    // -1 waits without a time limit, as writing a whole night may outlast the default of 30
    // seconds. Returning here leaves record empty.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "make-study failed: %s\n", process.readAllStandardError().constData());
        return;
    }
    std::istringstream lines(process.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        // The equals sign keeps the two prefixes apart: a line starting with "recording=" does not
        // match "record=".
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
    if (prepare)
        prepare(context);
    // Comes last because the snapshot is taken from the context filled in above.
    pass = CAutoAnalysisRunner::Snapshot(context, LibraryDetectors());
}

BenchStudy::~BenchStudy() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// On success the analysis database is left open, so a caller can still query its channels and
// closes it before the timing.
bool OpenStudy(benchmark::State& state, const BenchStudy& study, Buffer::CKXBuffer& recording,
               CStudyDatabase& db, AnalysedRange& range) {
    if (study.record.empty()) {
        state.SkipWithError("the study could not be written");
        return false;
    }
    if (recording.Open(study.recording, Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1) {
        state.SkipWithError("the recording cannot be opened");
        return false;
    }
    db.OpenAnalysisDb(study.record / "Default");
    range = ReadAnalysedRange(recording, db);
    return true;
}

void TimePass(benchmark::State& state, Buffer::CKXBuffer& recording, const AnalysedRange& range,
              const std::vector<int>& channels, const std::function<void()>& pass) {
    double passSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        pass();
        const auto t1 = Clock::now();
        // Read after t1, so the reference never counts towards the iteration time, which is set by
        // hand from the pass alone.
        benchmark::DoNotOptimize(PlainRead(recording, range, channels));
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        passSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pass_s"] = passSeconds / n;
    state.counters["plain_read_s"] = plainSeconds / n;
    // A ratio of the totals: passes of 6 s against reads of 2 s give 3. Without any measured read
    // time it is 0.
    state.counters["of_plain_read"] = plainSeconds > 0 ? passSeconds / plainSeconds : 0;
    state.counters["channels"] = static_cast<double>(channels.size());
    // Milliseconds to hours: 28,800,000 gives 8.
    state.counters["hours"] = (range.end - range.start) / 3600000.0;
}

} // namespace QEL::VY7::Analysis::Auto::Bench
