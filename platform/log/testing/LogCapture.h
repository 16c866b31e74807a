#pragma once
// Test aid: collects the entries of the program's logger while the object lives.

#include <log4cplus/appender.h>
#include <log4cplus/loglevel.h>

#include <string>
#include <vector>

class LogCapture {
public:
    struct Entry {
        log4cplus::LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const;
    int Count(log4cplus::LogLevel level) const;
    // Number of WARN entries whose text contains `part`.
    int CountWarnings(const std::string& part) const;
    // Every entry's text on one line each, for failure messages.
    std::string Dump() const;

private:
    log4cplus::SharedAppenderPtr m_appender;
};
