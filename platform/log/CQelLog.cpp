#include "platform/log/CQelLog.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <string>
#include <system_error>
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

fs::path& CurrentFile() {
    static fs::path file;
    return file;
}

log4cplus::SharedAppenderPtr MakeConsole() {
    log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true /*stderr*/));
    console->setName(LOG4CPLUS_TEXT(kConsoleName));
    console->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT(kPattern)));
    console->setThreshold(log4cplus::WARN_LOG_LEVEL);
    return console;
}

// log4cplus needs its initializer alive before the first logger is used.
log4cplus::Logger& TheLogger() {
    static log4cplus::Initializer initializer;
    static log4cplus::Logger logger = [] {
        // Its own complaints (a file it cannot open, a failed rollover) are
        // no text for the user's terminal: the set-up checks the file itself.
        log4cplus::helpers::LogLog::getLogLog()->setQuietMode(true);
        log4cplus::Logger l = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT(kLoggerName));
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

// The rolling file appender, telling whether its file is open.
class CRollingFile : public log4cplus::RollingFileAppender {
public:
    using RollingFileAppender::RollingFileAppender;
    bool IsOpen() const { return out.is_open() && out.good(); }
};

// The appender on `file`, or null with `why` saying why this user cannot write it.
log4cplus::SharedAppenderPtr OpenFile(const fs::path& file, std::size_t maxFileBytes, int maxBackups,
                                      std::string& why) {
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    // The appender keeps the reason of a failed open to itself: ask first.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return log4cplus::SharedAppenderPtr();
    }
    ::close(fd);
    try {
        auto* rolling =
            new CRollingFile(LOG4CPLUS_STRING_TO_TSTRING(file.string()), static_cast<long>(maxFileBytes),
                             maxBackups, true /*immediate flush*/, true /*create dirs*/);
        log4cplus::SharedAppenderPtr appender(rolling);
        if (!rolling->IsOpen()) {
            why = "it cannot be opened";
            return log4cplus::SharedAppenderPtr();
        }
        return appender;
    } catch (...) {
        why = "it cannot be opened";
        return log4cplus::SharedAppenderPtr();
    }
}

std::string UserName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && *found->pw_name != '\0' && std::strchr(found->pw_name, '/') == nullptr)
        return found->pw_name;
    return "uid" + std::to_string(::geteuid());
}

// Where a user who cannot write `logFile` logs instead, in the order tried.
std::vector<fs::path> OwnFilesFor(const fs::path& logFile) {
    std::vector<fs::path> files;
    files.push_back(logFile.parent_path() /
                    (logFile.stem().string() + "-" + UserName() + logFile.extension().string()));
    fs::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        state = fs::path(home) / ".local" / "state";
    if (!state.empty())
        files.push_back(state / "Kestrov" / "Log" / logFile.filename());
    return files;
}

const char* ProgramName() {
    return program_invocation_short_name != nullptr && *program_invocation_short_name != '\0'
               ? program_invocation_short_name
               : "program";
}

} // namespace

log4cplus::Logger CQelLog::GetLogger() {
    return TheLogger();
}

bool CQelLog::Setup(const fs::path& logFile, std::size_t maxFileBytes, int maxBackups) {
    std::lock_guard lock(SetupMutex());
    log4cplus::Logger& logger = TheLogger();
    std::string why;
    fs::path used = logFile;
    log4cplus::SharedAppenderPtr file = OpenFile(logFile, maxFileBytes, maxBackups, why);
    if (!file) {
        // Another user's log in a shared folder: this user's lines go to a file of its own.
        for (const fs::path& own : OwnFilesFor(logFile)) {
            std::string ownWhy;
            file = OpenFile(own, maxFileBytes, maxBackups, ownWhy);
            if (file) {
                used = own;
                break;
            }
        }
        if (!file)
            return false;
        std::fprintf(stderr, "%s: the log %s cannot be written by this user (%s); this run logs to %s\n",
                     ProgramName(), logFile.c_str(), why.c_str(), used.c_str());
    }
    file->setName(LOG4CPLUS_TEXT(kFileName));
    file->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT(kPattern)));
    RemoveIfPresent(logger, kFileName);
    RemoveIfPresent(logger, kConsoleName);
    logger.addAppender(file);
    CurrentFile() = used;
    if (used != logFile)
        LOG4CPLUS_WARN_FMT(logger, "The log %s cannot be written by this user (%s); this program logs here",
                           logFile.c_str(), why.c_str());
    return true;
}

fs::path CQelLog::FilePath() {
    std::lock_guard lock(SetupMutex());
    return CurrentFile();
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
    CurrentFile().clear();
    logger.addAppender(MakeConsole());
}

} // namespace QEL::Log
