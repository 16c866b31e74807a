#pragma once
// The program's logger over log4cplus.
//
// One program sets the log up once (`Setup`), naming its file in the log
// folder; libraries only log through the macros below. Without a set-up (in
// tests, tools) entries of WARN and above go to standard error.
//
// A log folder may be shared by the users of a lab: a log file another user
// made that this user cannot write is left alone, and the program logs to a
// file of its own (named once on standard error). log4cplus's own messages
// never reach the terminal.
//
// Never pass a secret (password, key, token) or a bound SQL value to the log.

#include "platform/log/log_export.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstddef>
#include <filesystem>

namespace QEL::Log {

enum class ProgramLog { Analysis, Acquisition, StudyDesk, Launcher };

class LOG_EXPORT CQelLog {
public:
    // The logger every entry of this program goes to.
    static log4cplus::Logger GetLogger();

    // Rolling file `logFile` of at most `maxFileBytes` bytes with `maxBackups`
    // older files kept. When this user cannot write that file, the first of
    // these it can write is used instead: "<stem>-<user><ext>" beside it, then
    // the file's own name in the user's state folder ($XDG_STATE_HOME or
    // ~/.local/state, then "Kestrov/Log"); standard error names it. Returns false
    // when no file can be opened (the default logger stays in use).
    static bool Setup(const std::filesystem::path& logFile, std::size_t maxFileBytes, int maxBackups);

    // The file and size rules of one of the suite's programs.
    static bool SetupProgram(ProgramLog program, const std::filesystem::path& logFolder);
    // The same for a tool working in a data root: its log lines go to the
    // program's log there, never to standard error; where the folder is
    // missing or no file can be written, nothing is logged.
    static bool SetupProgramOrSilence(ProgramLog program, const std::filesystem::path& logFolder);

    // The file the log is written to now; empty without a set-up.
    static std::filesystem::path FilePath();

    // Removes the file appender again (tests; programs at exit).
    static void Shutdown();

    // The file name a program logs to ("Analysis.log", ...).
    static const char* FileNameOf(ProgramLog program);
};

} // namespace QEL::Log

// One line per entry, printf-style; file, line and function are recorded.
#define QEL_LOG_INFO(...) LOG4CPLUS_INFO_FMT(QEL::Log::CQelLog::GetLogger(), __VA_ARGS__)
#define QEL_LOG_WARN(...) LOG4CPLUS_WARN_FMT(QEL::Log::CQelLog::GetLogger(), __VA_ARGS__)
#define QEL_LOG_ERROR(...) LOG4CPLUS_ERROR_FMT(QEL::Log::CQelLog::GetLogger(), __VA_ARGS__)
#define QEL_LOG_FATAL(...) LOG4CPLUS_FATAL_FMT(QEL::Log::CQelLog::GetLogger(), __VA_ARGS__)
