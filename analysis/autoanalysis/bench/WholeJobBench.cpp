// The whole automatic analysis as a user starts it: `analysis-cli auto --job
// all` (every pass of the job) as a child process on synthetic J8 Pro
// studies of 6 and 24 hours, on the cores the benchmark is given. Target:
// the cost grows with the night, the 24-h job within 1.2 times 4 times the
// 6-h one ("of_linear" = (job_24h_s / job_6h_s) / 4 at most 1.2). The plain
// reference of the same run copies every channel file of each recording to
// /dev/null with `cat` ("plain_6h_s", "plain_24h_s"; "plain_of_linear" the
// same ratio of the copies). "stage_per_8h_s": the staging pass of the 24-h
// job as it logged it, per 8 hours (target 3 s). The studies are written
// once per run by make-study beside the benchmark into a temporary folder;
// analysis-cli and make-study are built with it.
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
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr double kShortHours = 6.0;
constexpr double kLongHours = 24.0;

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
    Study() = default;
    // The folder goes with the last owner.
    Study(Study&& other) noexcept
        : root(std::exchange(other.root, {})), guid(std::move(other.guid)),
          recording(std::move(other.recording)) {}
    Study(const Study&) = delete;
    Study& operator=(const Study&) = delete;
    Study& operator=(Study&&) = delete;
    ~Study() {
        if (!root.empty())
            fs::remove_all(root);
    }
};

Study WriteStudy(double hours) {
    Study s;
    App();
    s.root = fs::temp_directory_path() / ("auto-analysis-job-bench-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(static_cast<int>(hours)));
    fs::remove_all(s.root);
    std::string out;
    if (Run(Beside("make-study"),
            {QStringLiteral("--root"), QString::fromStdString(s.root.string()), QStringLiteral("--model"),
             QStringLiteral("J8Pro"), QStringLiteral("--hours"), QString::number(hours),
             QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--ahi"), QStringLiteral("25"),
             QStringLiteral("--plmi"), QStringLiteral("15"), QStringLiteral("--default-analysis")},
            out)) {
        s.guid = Value(out, "guid");
        s.recording = Value(out, "recording");
    }
    return s;
}

struct Timed {
    double jobSeconds = 0.0;
    double plainSeconds = 0.0;
    std::string log;
};

// The job and the plain copy of one study; false (with the reason) when either failed.
bool TimeStudy(const Study& study, Timed& timed, std::string& error) {
    if (study.guid.empty() || study.recording.empty()) {
        error = "the study could not be written";
        return false;
    }
    QStringList files;
    for (const auto& entry : fs::directory_iterator(study.recording))
        if (entry.path().extension() == ".dat")
            files << QString::fromStdString(entry.path().string());
    const QStringList job{QStringLiteral("auto"),
                          QStringLiteral("--root"),
                          QString::fromStdString(study.root.string()),
                          QStringLiteral("--case"),
                          QString::fromStdString(study.guid),
                          QStringLiteral("--name"),
                          QStringLiteral("Default"),
                          QStringLiteral("--job"),
                          QStringLiteral("all")};
    std::string out;
    auto start = std::chrono::steady_clock::now();
    if (!Run(Beside("analysis-cli"), job, out)) {
        error = "the job failed";
        return false;
    }
    timed.jobSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timed.log = Value(out, "log");
    start = std::chrono::steady_clock::now();
    std::string ignored;
    if (!Run(QStringLiteral("cat"), files, ignored, true)) {
        error = "the plain copy failed";
        return false;
    }
    timed.plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

void WholeJobSixAndTwentyFourHours(benchmark::State& state) {
    static const Study shortNight = WriteStudy(kShortHours);
    static const Study longNight = WriteStudy(kLongHours);
    Timed shortJob;
    Timed longJob;
    for (auto _ : state) {
        std::string error;
        if (!TimeStudy(shortNight, shortJob, error) || !TimeStudy(longNight, longJob, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(shortJob.jobSeconds + longJob.jobSeconds);
    }
    const double linear = kLongHours / kShortHours;
    const double stage = longJob.log.empty() ? -1.0 : Logged(longJob.log, "SleepStage");
    state.counters["job_6h_s"] = shortJob.jobSeconds;
    state.counters["job_24h_s"] = longJob.jobSeconds;
    state.counters["of_linear"] = longJob.jobSeconds / std::max(shortJob.jobSeconds, 1e-9) / linear;
    state.counters["plain_6h_s"] = shortJob.plainSeconds;
    state.counters["plain_24h_s"] = longJob.plainSeconds;
    state.counters["plain_of_linear"] = longJob.plainSeconds / std::max(shortJob.plainSeconds, 1e-9) / linear;
    state.counters["job_24h_of_plain"] = longJob.jobSeconds / std::max(longJob.plainSeconds, 1e-9);
    state.counters["stage_per_8h_s"] = stage >= 0.0 ? stage * 8.0 / kLongHours : -1.0;
}

BENCHMARK(WholeJobSixAndTwentyFourHours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
