#include "platform/log/CQelLog.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <memory>
#include <mutex>
#include <system_error>

namespace QEL::Log {
namespace {

constexpr const char* kPattern = "%D{%Y-%m-%d %H:%M:%S.%q} [%t] %-5p %b:%L %M - %m%n";
constexpr const char* kLoggerName = "Suite";
constexpr const char* kConsoleName = "console";
constexpr const char* kFileName = "file";

std::mutex& SetupMutex() {
    static std::mutex m;
    return m;
}

// log4cplus needs its initializer alive before the first logger is used.
log4cplus::Logger& TheLogger() {
    static log4cplus::Initializer initializer;
    static log4cplus::Logger logger = [] {
        log4cplus::Logger l = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT(kLoggerName));
        l.setAdditivity(false);
        log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true /*stderr*/));
        console->setName(LOG4CPLUS_TEXT(kConsoleName));
        console->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT(kPattern)));
        console->setThreshold(log4cplus::WARN_LOG_LEVEL);
        l.addAppender(console);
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

} // namespace

log4cplus::Logger CQelLog::GetLogger() {
    return TheLogger();
}

bool CQelLog::Setup(const std::filesystem::path& logFile, std::size_t maxFileBytes, int maxBackups) {
    std::lock_guard lock(SetupMutex());
    std::error_code ec;
    if (logFile.has_parent_path())
        std::filesystem::create_directories(logFile.parent_path(), ec);
    log4cplus::Logger& logger = TheLogger();
    try {
        log4cplus::SharedAppenderPtr file(new log4cplus::RollingFileAppender(
            LOG4CPLUS_STRING_TO_TSTRING(logFile.string()), static_cast<long>(maxFileBytes), maxBackups,
            true /*immediate flush*/, true /*create dirs*/));
        file->setName(LOG4CPLUS_TEXT(kFileName));
        file->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT(kPattern)));
        // The file appender reports an unopenable file through its error handler
        // only; test the file ourselves so the caller gets a real answer.
        if (!std::filesystem::exists(logFile, ec))
            return false;
        RemoveIfPresent(logger, kFileName);
        RemoveIfPresent(logger, kConsoleName);
        logger.addAppender(file);
    } catch (...) {
        return false;
    }
    return true;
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

bool CQelLog::SetupProgram(ProgramLog program, const std::filesystem::path& logFolder) {
    std::size_t maxBytes = 2 * 1024 * 1024;
    int backups = 10;
    if (program == ProgramLog::Analysis) {
        maxBytes = 1024 * 1024;
        backups = 20;
    }
    return Setup(logFolder / FileNameOf(program), maxBytes, backups);
}

void CQelLog::Shutdown() {
    std::lock_guard lock(SetupMutex());
    log4cplus::Logger& logger = TheLogger();
    log4cplus::SharedAppenderPtr file = logger.getAppender(LOG4CPLUS_TEXT(kFileName));
    if (!file)
        return;
    logger.removeAppender(file);
    file->close();
    log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true));
    console->setName(LOG4CPLUS_TEXT(kConsoleName));
    console->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT(kPattern)));
    console->setThreshold(log4cplus::WARN_LOG_LEVEL);
    logger.addAppender(console);
}

} // namespace QEL::Log
