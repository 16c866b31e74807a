/*
 * Owns the set-up of one log4cplus logger and switches its output between the console and a file.
 * The first use of TheLogger creates it with a console appender; Setup puts a file appender in its
 * place once that has started, and Shutdown swaps the console back in. SetupProgram chooses file
 * name and limits and goes through Setup, and SetupProgramOrSilence turns the logger off if that
 * fails. Setup, FilePath and Shutdown hold the same mutex while they look up or exchange
 * appenders.
 */
#include "platform/log/CQelLog.h"

#include "platform/log/internal/CLogFileAppender.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace QEL::Log {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPattern = "%D{%Y-%m-%d %H:%M:%S.%q} [%t] %-5p %b:%L %M - %m%n";
constexpr const char* kLoggerName = "Suite";
constexpr const char* kConsoleName = "console";
constexpr const char* kFileName = "file";

std::mutex& SetupMutex() {
    static std::mutex m;
    return m;
}

log4cplus::SharedAppenderPtr MakeConsole() {
    log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true /*stderr*/));
    // Setup finds the console appender again by this name in order to remove it.
    console->setName(LOG4CPLUS_TEXT(kConsoleName));
    console->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT(kPattern)));
    console->setThreshold(log4cplus::WARN_LOG_LEVEL);
    return console;
}

// log4cplus needs its initializer alive before the first logger is used.
log4cplus::Logger& TheLogger() {
    // Declared before the logger so that it is built first and destroyed last.
    static log4cplus::Initializer initializer;
    static log4cplus::Logger logger = [] {
        // Its own complaints (a file it cannot open, a failed rollover) are
        // no text for the user's terminal: the set-up checks the file itself.
        log4cplus::helpers::LogLog::getLogLog()->setQuietMode(true);
        log4cplus::Logger l = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT(kLoggerName));
        // Keeps entries from also reaching the root logger's appenders.
        l.setAdditivity(false);
        l.addAppender(MakeConsole());
        l.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        return l;
    }();
    return logger;
}

// log4cplus warns on stderr when asked to remove an appender it does not hold.
void RemoveIfPresent(log4cplus::Logger& logger, const char* name) {
    if (log4cplus::SharedAppenderPtr appender = logger.getAppender(LOG4CPLUS_TEXT(name)))
        logger.removeAppender(appender);
}

// The name becomes part of a file name, so an empty one or one with a slash is refused. Without a
// usable name, effective user id 1000 gives uid1000.
std::string UserName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && *found->pw_name != '\0' && std::strchr(found->pw_name, '/') == nullptr)
        return found->pw_name;
    return "uid" + std::to_string(::geteuid());
}

// The log file, then where a user who cannot use it logs instead, in the order tried.
std::vector<fs::path> PlacesFor(const fs::path& logFile) {
    std::vector<fs::path> places;
    places.push_back(logFile);
    places.push_back(logFile.parent_path() /
                     (logFile.stem().string() + "-" + UserName() + logFile.extension().string()));
    fs::path state;
    // Relative values are ignored, and HOME counts only when XDG_STATE_HOME is unusable. With
    // neither, the list ends after the two places beside the log file.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        state = fs::path(home) / ".local" / "state";
    if (!state.empty())
        places.push_back(state / "Kestrov" / "Log" / logFile.filename());
    return places;
}

// The pointer is borrowed from the logger and null without a file appender; callers hold the mutex
// so that it is not removed meanwhile.
CLogFileAppender* FileAppenderOf(log4cplus::Logger& logger) {
    return dynamic_cast<CLogFileAppender*>(logger.getAppender(LOG4CPLUS_TEXT(kFileName)).get());
}

} // namespace

log4cplus::Logger CQelLog::GetLogger() {
    return TheLogger();
}

bool CQelLog::Setup(const fs::path& logFile, std::size_t maxFileBytes, int maxBackups) {
    std::lock_guard lock(SetupMutex());
    log4cplus::Logger& logger = TheLogger();
    auto* appender = new CLogFileAppender(PlacesFor(logFile), maxFileBytes, maxBackups);
    // Takes ownership at once, so the early return below frees the appender.
    log4cplus::SharedAppenderPtr file(appender);
    appender->setName(LOG4CPLUS_TEXT(kFileName));
    appender->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT(kPattern)));
    // Starting comes before any removal, so a failure leaves the logger's present output as it
    // was.
    if (!appender->Start())
        return false;
    // Covers a repeated Setup, which would otherwise leave two file appenders writing each entry.
    RemoveIfPresent(logger, kFileName);
    RemoveIfPresent(logger, kConsoleName);
    logger.addAppender(file);
    return true;
}

fs::path CQelLog::FilePath() {
    std::lock_guard lock(SetupMutex());
    const CLogFileAppender* file = FileAppenderOf(TheLogger());
    return file != nullptr ? file->FilePath() : fs::path();
}

const char* CQelLog::FileNameOf(ProgramLog program) {
    switch (program) {
        case ProgramLog::Analysis:
            return "Analysis.log";
        case ProgramLog::Acquisition:
            return "Acquisition.log";
        case ProgramLog::StudyDesk:
            return "StudyDesk.log";
        case ProgramLog::Launcher:
            return "Launcher.log";
    }
    return "Suite.log";
}

bool CQelLog::SetupProgram(ProgramLog program, const fs::path& logFolder) {
    // Both choices multiply to 20 MiB of backups: 10 of 2 MiB, or 20 of 1 MiB for Analysis.
    std::size_t maxBytes = 2 * 1024 * 1024;
    int backups = 10;
    if (program == ProgramLog::Analysis) {
        maxBytes = 1024 * 1024;
        backups = 20;
    }
    return Setup(logFolder / FileNameOf(program), maxBytes, backups);
}

bool CQelLog::SetupProgramOrSilence(ProgramLog program, const fs::path& logFolder) {
    std::error_code error;
    // The folder is checked first, so if it is missing, Setup and its fallback places are not
    // tried at all.
    if (fs::is_directory(logFolder, error) && SetupProgram(program, logFolder))
        return true;
    // Setup and Shutdown leave the level alone, so the silence lasts until a level is set anew.
    GetLogger().setLogLevel(log4cplus::OFF_LOG_LEVEL);
    return false;
}

void CQelLog::Shutdown() {
    std::lock_guard lock(SetupMutex());
    log4cplus::Logger& logger = TheLogger();
    log4cplus::SharedAppenderPtr file = logger.getAppender(LOG4CPLUS_TEXT(kFileName));
    // Without a file appender there is nothing to undo, and a second call adds no second console.
    if (!file)
        return;
    // `file` still holds a reference after the removal, which keeps the appender alive for
    // close().
    logger.removeAppender(file);
    file->close();
    logger.addAppender(MakeConsole());
}

} // namespace QEL::Log
