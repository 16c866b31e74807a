// The whole automatic analysis as a user starts it: `analysis-cli auto --job
// all` (every pass of the job) on a ten-hour synthetic J8 Pro study, pinned
// to two cores with `taskset -c 0,1`, as a child process. Targets: the job
// within 20 s even on a busy machine, the staging pass within 3 s per 8 hours
// (read from the job's own log). The plain reference of the same run copies
// every channel file of the recording to /dev/null under the same pinning
// (`taskset -c 0,1 cat`): "job_s" the job's wall time, "plain_s" the copy's,
// "of_plain" their ratio, "stage_s" and "stage_per_8h_s" the staging pass as
// the job logged it. The study is written once per run by make-study beside
// the benchmark into a temporary folder; analysis-cli and make-study are
// built with it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double kHours = 10.0;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "AutoAnalysisJobBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QString Beside(const char* program) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(program);
}

// Runs a program to its end; its standard output, empty when it failed.
bool Run(const QString& program, const QStringList& args, std::string& out, bool discard = false) {
    QProcess process;
    if (discard)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", program.toLocal8Bit().constData(),
                     process.readAllStandardError().constData());
        return false;
    }
    out = process.readAllStandardOutput().toStdString();
    return true;
}

std::string Value(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// The seconds a pass logged ("SleepStage: 2.41 Second"), the last run's; -1 without.
double Logged(const fs::path& log, const std::string& pass) {
    std::ifstream in(log);
    double seconds = -1.0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(pass + ": ");
        if (at != std::string::npos)
            seconds = std::atof(line.c_str() + at + pass.size() + 2);
    }
    return seconds;
}

struct Study {
    fs::path root;
    std::string guid;
    std::string recording;
    ~Study() {
        if (!root.empty())
            fs::remove_all(root);
    }
};

const Study& TheStudy() {
    static Study study = [] {
        Study s;
        App();
        s.root = fs::temp_directory_path() / ("auto-analysis-job-bench-" + std::to_string(::getpid()));
        fs::remove_all(s.root);
        std::string out;
        if (Run(Beside("make-study"),
                {QStringLiteral("--root"), QString::fromStdString(s.root.string()), QStringLiteral("--model"),
                 QStringLiteral("J8Pro"), QStringLiteral("--hours"), QString::number(kHours),
                 QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--ahi"), QStringLiteral("25"),
                 QStringLiteral("--plmi"), QStringLiteral("15"), QStringLiteral("--default-analysis")},
                out)) {
            s.guid = Value(out, "guid");
            s.recording = Value(out, "recording");
        }
        return s;
    }();
    return study;
}

void WholeJobOnTwoCores(benchmark::State& state) {
    const Study& study = TheStudy();
    if (study.guid.empty() || study.recording.empty()) {
        state.SkipWithError("the study could not be written");
        return;
    }
    QStringList files;
    for (const auto& entry : fs::directory_iterator(study.recording))
        if (entry.path().extension() == ".dat")
            files << QString::fromStdString(entry.path().string());
    const QStringList job{QStringLiteral("-c"),     QStringLiteral("0,1"),
                          Beside("analysis-cli"),   QStringLiteral("auto"),
                          QStringLiteral("--root"), QString::fromStdString(study.root.string()),
                          QStringLiteral("--case"), QString::fromStdString(study.guid),
                          QStringLiteral("--name"), QStringLiteral("Default"),
                          QStringLiteral("--job"),  QStringLiteral("all")};
    double jobSeconds = 0.0;
    double plainSeconds = 0.0;
    std::string log;
    for (auto _ : state) {
        std::string out;
        auto start = std::chrono::steady_clock::now();
        if (!Run(QStringLiteral("taskset"), job, out)) {
            state.SkipWithError("the job failed (is taskset there?)");
            return;
        }
        jobSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        log = Value(out, "log");
        start = std::chrono::steady_clock::now();
        std::string ignored;
        if (!Run(QStringLiteral("taskset"),
                 QStringList{QStringLiteral("-c"), QStringLiteral("0,1"), QStringLiteral("cat")} + files,
                 ignored, true)) {
            state.SkipWithError("the plain copy failed");
            return;
        }
        plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(jobSeconds);
    }
    const double stage = log.empty() ? -1.0 : Logged(log, "SleepStage");
    state.counters["job_s"] = jobSeconds;
    state.counters["plain_s"] = plainSeconds;
    state.counters["of_plain"] = jobSeconds / std::max(plainSeconds, 1e-9);
    state.counters["stage_s"] = stage;
    state.counters["stage_per_8h_s"] = stage >= 0.0 ? stage * 8.0 / kHours : -1.0;
    state.counters["hours"] = kHours;
}

BENCHMARK(WholeJobOnTwoCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
