/*
 * Runs the study generator as a child process and turns the key=value lines it prints into the
 * paths the benchmarks open; the constructor blocks until the child ends.
 */
#include "analysis/view/bench/BenchNight.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::VY7::Analysis::Bench {

BenchNight::BenchNight(const std::string& tag)
    : root(fs::temp_directory_path() / (tag + "-" + std::to_string(::getpid()))) {
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(root);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/make-study");
    QProcess process;
    process.start(program,
                  {QStringLiteral("--root"), QString::fromStdString(root.string()), QStringLiteral("--model"),
                   QStringLiteral("J8Pro"), QStringLiteral("--hours"), QStringLiteral("8"),
                   QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--default-analysis")});
    // -1 waits without a time limit; false also covers a program that could not start.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "make-study failed: %s\n", process.readAllStandardError().constData());
        return;
    }
    made = true;
    std::istringstream lines(process.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        // The match must begin at position 0, and the "=" keeps the keys apart: "recording=/x"
        // fails "record=" at its seventh character, then yields "/x" from offset 10.
        if (line.rfind("guid=", 0) == 0)
            guid = line.substr(5);
        else if (line.rfind("record=", 0) == 0)
            record = line.substr(7);
        else if (line.rfind("recording=", 0) == 0)
            recording = line.substr(10);
        else if (line.rfind("sysdb=", 0) == 0)
            sysdb = line.substr(6);
    }
}

BenchNight::~BenchNight() {
    // The error_code overload reports failure without throwing a filesystem error, which would end
    // the process in a destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace QEL::VY7::Analysis::Bench
