#pragma once
// Collects the entries of the program's logger while the object lives.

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
    // Number of WARN entries whose text contains `part`.
    int CountWarnings(const std::string& part) const;

private:
    log4cplus::SharedAppenderPtr m_appender;
};
