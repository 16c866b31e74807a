/*
 * Ties each test to a folder and a log appender: SetUp creates both, and TearDown detaches the
 * appender, checks the databases and deletes the folder. The raw SQL helpers open a connection of
 * their own for each call, so they see only what the code under test has committed. A subclass
 * that overrides SetUp or TearDown must call these versions too, since m_dir and m_capture are set
 * here.
 */
#include "studystore/tests/CDatabaseTestFixture.h"

#include "platform/log/CQelLog.h"

#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppenderName = "studystore-test-capture";

// Copies log events into a vector it does not own, so that vector has to outlive the appender's
// registration with the logger.
class CaptureAppender : public log4cplus::Appender {
public:
    explicit CaptureAppender(std::vector<CDatabaseTestFixture::LogEntry>* entries) : m_entries(entries) {
        // TearDown finds the appender by this name when it removes it.
        setName(LOG4CPLUS_TEXT(kAppenderName));
    }
    // log4cplus needs this call in the derived destructor, because it invokes the virtual close(),
    // which is out of reach once the base destructor runs.
    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        // Keeps ERROR and FATAL; warnings and lower levels do not count in Errors().
        if (event.getLogLevel() >= log4cplus::ERROR_LOG_LEVEL)
            m_entries->push_back({LOG4CPLUS_TSTRING_TO_STRING(event.getFile()),
                                  LOG4CPLUS_TSTRING_TO_STRING(event.getFunction()),
                                  LOG4CPLUS_TSTRING_TO_STRING(event.getMessage())});
    }

private:
    std::vector<CDatabaseTestFixture::LogEntry>* m_entries;
};

// Opens the file, creating it if absent. The caller owns the handle and must close it.
sqlite3* OpenRaw(const fs::path& db) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, and it has to be released before
        // the throw.
        sqlite3_close(handle);
        throw std::runtime_error("cannot open " + db.string());
    }
    return handle;
}

// Returns what the command prints on standard output. If the pipe cannot be opened, the text
// returned differs from "ok\n", so the integrity check fails instead of passing unnoticed.
std::string RunProgram(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe))
        out += buf.data();
    ::pclose(pipe);
    return out;
}

} // namespace

struct CDatabaseTestFixture::Capture {
    std::vector<LogEntry> entries;
};

void CDatabaseTestFixture::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised tests have '/' in their names, which would otherwise produce nested folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    m_dir = fs::temp_directory_path() / ("studystore-" + std::to_string(::getpid()) + "-" + name);
    // Process ids are reused, so a folder left by an earlier run may carry the same name.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_capture = std::make_shared<Capture>();
    QEL::Log::CQelLog::GetLogger().addAppender(
        log4cplus::SharedAppenderPtr(new CaptureAppender(&m_capture->entries)));
}

void CDatabaseTestFixture::TearDown() {
    // Must come before m_capture goes away, as the appender holds a raw pointer into it.
    QEL::Log::CQelLog::GetLogger().removeAppender(LOG4CPLUS_TEXT(kAppenderName));
    const bool haveProgram = fs::exists("/usr/bin/sqlite3");
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        // Looks only at the top level of the folder, so files in subfolders are not checked.
        // Everything here except .txt files is taken for a database.
        if (!entry.is_regular_file() || entry.path().extension() == ".txt")
            continue;
        if (haveProgram) {
            std::string quoted;
            // Shell quoting: each ' closes the quoted text, adds an escaped quote and reopens it,
            // so a'b becomes a'\''b.
            for (char c : entry.path().string())
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            const std::string out = RunProgram("/usr/bin/sqlite3 '" + quoted + "' 'pragma integrity_check'");
            EXPECT_EQ(out, "ok\n") << entry.path();
        } else {
            EXPECT_EQ(Query(entry.path(), "pragma integrity_check"), std::vector<std::string>{"ok"});
        }
    }
    fs::remove_all(m_dir);
}

const std::vector<CDatabaseTestFixture::LogEntry>& CDatabaseTestFixture::Errors() const {
    return m_capture->entries;
}

void CDatabaseTestFixture::Exec(const fs::path& db, const std::string& sql) {
    sqlite3* handle = OpenRaw(db);
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied because the next line frees SQLite's buffer, and the handle is closed
    // before any throw.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(handle);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

// SQL that cannot be prepared gives an empty result, just like a query without matches.
std::vector<std::string> CDatabaseTestFixture::Query(const fs::path& db, const std::string& sql) {
    sqlite3* handle = OpenRaw(db);
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // Tests the column index, not whether row is empty, so an empty first column still
                // gets its separator.
                if (i)
                    row += '|';
                const auto* text = sqlite3_column_text(stmt, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
    }
    // The statement has to go first; sqlite3_close refuses a connection that still has one open.
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return rows;
}

std::vector<std::string>
CDatabaseTestFixture::JoinRuns(std::initializer_list<std::vector<std::string>> runs) {
    std::vector<std::string> rows;
    for (const std::vector<std::string>& run : runs)
        rows.insert(rows.end(), run.begin(), run.end());
    return rows;
}

// Gives an empty string when the table does not exist.
std::string CDatabaseTestFixture::SchemaOf(const fs::path& db, const std::string& table) {
    sqlite3* handle = OpenRaw(db);
    sqlite3_stmt* stmt = nullptr;
    std::string sql;
    if (sqlite3_prepare_v2(handle, "select sql from sqlite_master where type='table' and name=?1", -1, &stmt,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return sql;
}
