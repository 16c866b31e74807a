#pragma once
// Fixture of the StudyStore tests: a fresh folder per test, the ERROR entries
// the code under test logs, and an integrity check of every database file the
// test made (through the sqlite3 program) when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CDatabaseTestFixture : public ::testing::Test {
public:
    struct LogEntry {
        std::string file; // the DAO's log name, e.g. "BaseDao"
        std::string function;
        std::string message;
    };

    std::filesystem::path DbPath(const std::string& name) const { return m_dir / name; }

    // One recorder model's default table in a table-driven test.
    struct ModelTable {
        const char* name;
        unsigned int deviceType;
        const char* table;
        const std::vector<std::string>* rows;
        friend void PrintTo(const ModelTable& c, std::ostream* os) { *os << c.name; }
    };

    // Expected rows written as runs that several models share, joined in order.
    static std::vector<std::string> JoinRuns(std::initializer_list<std::vector<std::string>> runs);

protected:
    void SetUp() override;
    void TearDown() override;

    const std::vector<LogEntry>& Errors() const;

    // Raw access that does not go through the code under test.
    static void Exec(const std::filesystem::path& db, const std::string& sql);
    // Rows of a query, columns joined by '|', NULL as "NULL".
    static std::vector<std::string> Query(const std::filesystem::path& db, const std::string& sql);
    // The CREATE text SQLite keeps for a table.
    static std::string SchemaOf(const std::filesystem::path& db, const std::string& table);

    std::filesystem::path m_dir;

private:
    struct Capture;
    std::shared_ptr<Capture> m_capture;
};
