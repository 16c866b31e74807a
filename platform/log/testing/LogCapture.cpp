#include "platform/log/testing/LogCapture.h"

#include "platform/log/CQelLog.h"

#include <log4cplus/spi/loggingevent.h>

#include <mutex>

namespace {

constexpr const char* kAppenderName = "suite-test-capture";

class CollectingAppender : public log4cplus::Appender {
public:
    ~CollectingAppender() override { destructorImpl(); }
    void close() override {}

    std::vector<LogCapture::Entry> Entries() const {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({event.getLogLevel(), LOG4CPLUS_TSTRING_TO_STRING(event.getMessage())});
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogCapture::Entry> m_entries;
};

} // namespace

LogCapture::LogCapture() : m_appender(new CollectingAppender) {
    m_appender->setName(LOG4CPLUS_TEXT(kAppenderName));
    QEL::Log::CQelLog::GetLogger().addAppender(m_appender);
}

LogCapture::~LogCapture() {
    QEL::Log::CQelLog::GetLogger().removeAppender(m_appender);
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
    return static_cast<const CollectingAppender&>(*m_appender).Entries();
}

int LogCapture::Count(log4cplus::LogLevel level) const {
    int count = 0;
    for (const Entry& e : Entries())
        count += e.level == level ? 1 : 0;
    return count;
}

int LogCapture::CountWarnings(const std::string& part) const {
    int count = 0;
    for (const Entry& e : Entries()) {
        if (e.level == log4cplus::WARN_LOG_LEVEL && e.text.find(part) != std::string::npos)
            ++count;
    }
    return count;
}

std::string LogCapture::Dump() const {
    std::string all;
    for (const Entry& e : Entries())
        all += e.text + "\n";
    return all;
}
