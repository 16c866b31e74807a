// A failed statement never throws, never leaves half a change and is logged
// once, without the values it carried.

#include "analysis/shell/CStudyDatabase.h"

#include "platform/log/testing/LogCapture.h"
#include "StudyFiles.h"

#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;

namespace {

// Bound as a value in the failing statements and then searched for in the log, where it must not
// appear.
constexpr const char* kSecret = "Margaret Thistlewood";
// Only the ID and the detail text vary. The ID lets a test tell its own row from the one stored in
// SetUp.
constexpr const char* kInsertEvent =
    "INSERT INTO EventsLogTable (ID, EventsLog_ConfirmedFlag, EventsLog_FrameIndex, "
    "EventsLog_EventSubtypeNum, "
    "StartTime, Duration, Detail, EventsLog_MarkerType, EventsLog_EventTypeNum, EventsLog_WaveNumber) "
    "VALUES (?1, 1, 1, 1, 0, 10000, ?2, 0, 5, 21)";

// Another program's connection that holds a lock on a file while it lives.
class LockHolder {
public:
    // The begin text decides the lock. "BEGIN EXCLUSIVE" keeps other connections from reading and
    // writing. A plain "BEGIN" takes no lock by itself; the read that follows takes a shared one,
    // which only stops others from committing.
    LockHolder(const std::filesystem::path& db, const char* begin)
        : m_database(db), m_statement(&m_database) {
        m_statement.ExecuteSql(std::string(begin));
        // A read inside the transaction takes the shared lock at once.
        m_statement.ExecuteSql(std::string("SELECT COUNT(*) FROM EventsLogTable"));
    }
    // Ends the transaction while the statement and the database still exist, and so releases the
    // lock.
    ~LockHolder() { m_statement.ExecuteSql(std::string("ROLLBACK")); }

private:
    // The database is declared first because the statement is built on it. Members are destroyed
    // in reverse order, so the statement goes first.
    Kompex::SQLiteDatabase m_database;
    Kompex::SQLiteStatement m_statement;
};

// Every test starts with the analysis database open in m_db and one committed event, ID 1.
// m_before keeps that state for comparison.
class CStudyDatabaseFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_db.OpenAnalysisDb(m_files.AnalysisFolder()), 1);
        ASSERT_EQ(m_db.ExecuteSql(kInsertEvent, {1, "kept"}), 1);
        m_before = Events();
    }

    // Reads the file by its path and not through m_db, so it shows what is really committed and
    // also works once m_db is closed.
    std::vector<std::string> Events() const {
        return StudyFiles::Rows(m_files.AnalysisDb(), "SELECT * FROM EventsLogTable ORDER BY ID");
    }

    StudyFiles m_files;
    CStudyDatabase m_db;
    std::vector<std::string> m_before;
};

} // namespace

// Runs each case on the same connection and then checks three things: one error entry, no bound
// value in the log, and an unchanged event table. A case must therefore leave the connection
// usable for the next.
TEST_F(CStudyDatabaseFailureTest, AFailedStatementReturnsTheFailureValueLogsOnceAndChangesNothing) {
    struct Case {
        const char* name;
        // Another connection's lock held while the case runs ("" none).
        const char* lock;
        // Returns true when the call failed in the expected way, with its own failure value and
        // its output in the expected state.
        std::function<bool(CStudyDatabase&)> failsAsDocumented;
    };
    const std::vector<Case> cases = {
        {"a query on a missing table keeps the rows", "",
         [](CStudyDatabase& db) {
             // The two rows present beforehand must survive, since this reader leaves its vector
             // alone when the query fails.
             std::vector<EventsLogRow> rows(2);
             return db.SelectEventsLog("SELECT * FROM NoSuchTable WHERE Detail = ?1", {kSecret}, rows) == 0 &&
                    rows.size() == 2;
         }},
        {"QueryInt on a missing table", "",
         [](CStudyDatabase& db) { return db.QueryInt("SELECT MAX(ID) FROM NoSuchTable") == -1; }},
        {"a sample rate from a missing table", "",
         [](CStudyDatabase& db) { return db.GetWaveSampleFrequency("NoSuchTable", 21) == -1; }},
        {"a replacing reader empties its vector", "",
         [](CStudyDatabase& db) {
             // Unlike SelectEventsLog above, this reader empties its vector on failure, so old
             // rows cannot pass for a result.
             std::vector<PositionFragmentRow> rows(2);
             return db.SelectPositionFragments("SELECT * FROM NoSuchTable", {}, rows) == 0 && rows.empty();
         }},
        {"a write into a missing table", "",
         [](CStudyDatabase& db) {
             return db.ExecuteSql("DELETE FROM NoSuchTable WHERE Detail = ?1", {kSecret}) == 0;
         }},
        {"a write while another program holds the file", "BEGIN EXCLUSIVE",
         [](CStudyDatabase& db) {
             return db.ExecuteSql(kInsertEvent, {2, kSecret}) == 0;
         }},
        {"a read while another program holds the file", "BEGIN EXCLUSIVE",
         [](CStudyDatabase& db) {
             std::vector<EventsLogRow> rows;
             return db.SelectEventsLog("SELECT * FROM EventsLogTable", {}, rows) == 0 && rows.empty();
         }},
        {"a commit that another program's reader blocks", "BEGIN",
         [](CStudyDatabase& db) {
             // A reader does not hinder the begin or the insert, since SQLite needs the exclusive
             // lock only when it commits. The commit fails, and the inserted row must be gone
             // afterwards.
             return db.BeginTransaction() == 1 && db.ExecuteSql(kInsertEvent, {2, kSecret}) == 1 &&
                    db.CommitTransaction() == 0;
         }},
        {"a failed statement rolls its transaction back and refuses the rest", "",
         [](CStudyDatabase& db) {
             // The failed update ends the transaction. The insert of ID 3 must then be refused, or
             // it would be stored on its own outside any transaction. The refusals add no log
             // entry, so the count stays at 1.
             return db.BeginTransaction() == 1 && db.ExecuteSql(kInsertEvent, {2, kSecret}) == 1 &&
                    db.ExecuteSql("UPDATE NoSuchTable SET x = ?1", {kSecret}) == 0 &&
                    db.ExecuteSql(kInsertEvent, {3, kSecret}) == 0 && db.CommitTransaction() == 0;
         }},
    };
    for (const Case& c : cases) {
        LogCapture log;
        {
            // The lock lives only in this block. It must be released before the checks below,
            // which read the same file and would be blocked by an exclusive lock.
            std::unique_ptr<LockHolder> lock;
            if (*c.lock)
                lock = std::make_unique<LockHolder>(m_files.AnalysisDb(), c.lock);
            EXPECT_TRUE(c.failsAsDocumented(m_db)) << c.name;
        }
        EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 1) << c.name << "\n" << log.Dump();
        EXPECT_EQ(log.Dump().find(kSecret), std::string::npos) << c.name << "\n" << log.Dump();
        EXPECT_EQ(Events(), m_before) << c.name;
        // The connection works on afterwards.
        EXPECT_EQ(m_db.QueryInt("SELECT MAX(ID) FROM EventsLogTable"), 1) << c.name;
    }
}

TEST_F(CStudyDatabaseFailureTest, TransactionControlIsRefusedAsAPlainStatement) {
    LogCapture log;
    // Leading blanks, lower case and the semicolon do not hide the keyword. Transactions have to
    // go through BeginTransaction and CommitTransaction.
    EXPECT_EQ(m_db.ExecuteSql("  begin;"), 0);
    EXPECT_EQ(m_db.ExecuteSql("COMMIT;"), 0);
    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 2);
}

TEST_F(CStudyDatabaseFailureTest, UnopenedDatabasesAndUnopenableFilesFailWithALogEntry) {
    CStudyDatabase db;
    LogCapture log;
    RuleSnoreRow row;
    // The row is filled beforehand to show that a failed read leaves it untouched.
    row.Sensibility = "kept";
    EXPECT_EQ(db.SelectRuleSnore(StudyDb::Analysis, row), 0);
    EXPECT_EQ(row.Sensibility, "kept");
    // SQLite creates a missing file but not missing folders, so this open has to fail.
    EXPECT_EQ(db.OpenSystemDb(m_files.Root() / "no" / "such" / "folder" / "SysDB"), 0);
    EXPECT_FALSE(db.IsOpen(StudyDb::System));
    EXPECT_EQ(db.GetMaxWorkspaceId(), 0);
    // The three entries come from the snore rule read, the failed open and the workspace query.
    // Asking IsOpen adds none.
    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 3) << log.Dump();
}

TEST_F(CStudyDatabaseFailureTest, ClosingOrDestroyingTheAccessorDiscardsAnUncommittedChange) {
    {
        // The accessor is destroyed at the end of the block with its transaction still open.
        CStudyDatabase local;
        ASSERT_EQ(local.OpenAnalysisDb(m_files.AnalysisFolder()), 1);
        ASSERT_EQ(local.BeginTransaction(), 1);
        ASSERT_EQ(local.ExecuteSql(kInsertEvent, {9, "never committed"}), 1);
    }
    EXPECT_EQ(Events(), m_before);

    ASSERT_EQ(m_db.BeginTransaction(), 1);
    ASSERT_EQ(m_db.ExecuteSql(kInsertEvent, {9, "never committed"}), 1);
    m_db.CloseAnalysisDb();
    // Closing a second time must do no harm, although nothing is open any more.
    m_db.CloseAnalysisDb();
    EXPECT_EQ(Events(), m_before);
}
