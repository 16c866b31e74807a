/*
 * Exercises the SQLite wrapper on real files: error texts and codes, refusal of links and other
 * files that are not plain, reading and binding, closing, transactions and lock waits. Failures
 * are table driven: a parameter struct holds the setup and the expected text or code, and one test
 * body runs each entry. The wrapper reports failure by throwing SQLiteException, so those bodies
 * need an exception to arrive and then compare its contents. A statement works on the database it
 * was given, and has to be finalized before that database can close. Several tests use a second
 * connection or thread to create a lock or to detect a hang.
 */
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include "studystore/CConfigDao.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <functional>
#include <future>
#include <thread>
#include <ostream>
#include <memory>

using Kompex::SQLiteDatabase;
using Kompex::SQLiteException;
using Kompex::SQLiteStatement;

namespace {

// Gives each test a table of three rows, of which row 2 has NULL in column b, with one open
// database and one statement on it.
class SQLiteWrapperTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_path = DbPath("wrapper.db");
        Exec(m_path, "CREATE TABLE T (a INTEGER, b TEXT, c REAL);"
                     "INSERT INTO T VALUES (1, 'one', 1.5), (2, NULL, 2.5), (3, 'drei', 3.5);");
        m_db.Open(m_path);
    }
    void TearDown() override {
        // The order matters: Close throws while a compiled statement is alive, so the statement
        // goes first, and the base fixture is torn down only after the file is closed.
        m_stmt.FinalizeQuery();
        m_db.Close();
        CDatabaseTestFixture::TearDown();
    }
    std::filesystem::path m_path;
    SQLiteDatabase m_db;
    // Declared after m_db so that it is destroyed before the database it points to.
    SQLiteStatement m_stmt{&m_db};
};

// One way to make the wrapper throw, with the exact text and code expected. Code -1 is used where
// SQLite itself reports no error; 1, 5 and 14 are SQLITE_ERROR, SQLITE_BUSY and SQLITE_CANTOPEN.
struct FailureCase {
    const char* name;
    std::function<void(SQLiteWrapperTest&, SQLiteDatabase&, SQLiteStatement&)> action;
    std::string message;
    int code;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SQLiteWrapperFailureTest : public SQLiteWrapperTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

// The action gets the fixture, the open database and its statement, and must end in a
// SQLiteException. Returning normally reaches FAIL, and an exception of another type is not caught
// here, so GoogleTest reports it as a failure.
TEST_P(SQLiteWrapperFailureTest, ThrowsItsExactTextAndCode) {
    const FailureCase& c = GetParam();
    try {
        c.action(*this, m_db, m_stmt);
        FAIL() << "no exception";
    } catch (const SQLiteException& e) {
        EXPECT_EQ(e.GetErrorDescription(), c.message);
        EXPECT_EQ(e.GetSqliteResultCode(), c.code);
        // The place of the throw is only checked to be filled in, since exact line numbers would
        // change with each edit of the wrapper.
        EXPECT_FALSE(e.GetFile().empty());
        EXPECT_GT(e.GetLine(), 0);
    }
}

const FailureCase kFailures[] = {
    {"EmptyText", [](auto&, auto&, SQLiteStatement& st) { st.Prepare(std::string("")); },
     "Prepare() SQL statement failed", -1},
    {"CommentOnly", [](auto&, auto&, SQLiteStatement& st) { st.Prepare(std::u16string(u"  -- nothing")); },
     "Prepare() SQL statement failed", -1},
    {"NoDatabase",
     [](auto&, auto&, auto&) {
         // The fixture's statement has a database, so this case needs one of its own built on a
         // null pointer.
         SQLiteStatement orphan(nullptr);
         orphan.Prepare(std::string("SELECT 1"));
     },
     "database pointer invalid", -1},
    {"NothingCompiled", [](auto&, auto&, SQLiteStatement& st) { st.Execute(); }, "empty statement pointer",
     -1},
    {"ResetWithoutStatement", [](auto&, auto&, SQLiteStatement& st) { st.Reset(); },
     "empty statement pointer", -1},
    {"ColumnIndexTooHigh",
     [](auto&, auto&, SQLiteStatement& st) {
         // Three result columns make 0 to 2 the valid indexes; 5 lies above them, and the next
         // case tries -1 below them.
         st.Prepare(std::string("SELECT a, b, c FROM T"));
         st.FetchRow();
         st.GetColumnInt(5);
     },
     "GetColumnInt() column number does not exists", -1},
    {"ColumnIndexNegative",
     [](auto&, auto&, SQLiteStatement& st) {
         st.Prepare(std::string("SELECT a, b, c FROM T"));
         st.FetchRow();
         st.GetColumnInt(-1);
     },
     "GetColumnInt() column number does not exists", -1},
    {"ColumnDoubleIndex",
     [](auto&, auto&, SQLiteStatement& st) {
         // With one column, index 1 equals the column count, the first value that must be refused.
         st.Prepare(std::string("SELECT a FROM T"));
         st.FetchRow();
         st.GetColumnDouble(1);
     },
     "GetColumnDouble() column number does not exists", -1},
    {"ColumnNameMissing",
     [](auto&, auto&, SQLiteStatement& st) {
         // Columns are looked up by their name in the result. The alias replaces a, so asking for
         // "a" finds nothing although the table has such a column.
         st.Prepare(std::string("SELECT a AS alpha FROM T"));
         st.FetchRow();
         st.GetColumnInt(std::string("a"));
     },
     "GetAssignedColumnNumber() column name 'a' does not exists", -1},
    {"CompileError", [](auto&, auto&, SQLiteStatement& st) { st.Prepare(std::string("SELEC 1")); },
     "near \"SELEC\": syntax error", 1},
    {"MissingTable",
     [](auto&, auto&, SQLiteStatement& st) { st.ExecuteSql(std::u16string(u"DELETE FROM Nope;")); },
     "no such table: Nope", 1},
    {"FetchRowBusy",
     [](SQLiteWrapperTest& t, auto&, SQLiteStatement& st) {
         // Compiled before the lock is taken, because compiling has to read the schema; this way
         // it is FetchRow and not Prepare that meets the lock.
         st.Prepare(std::string("SELECT * FROM T"));
         SQLiteDatabase other(t.DbPath("wrapper.db"));
         SQLiteStatement locker(&other);
         locker.ExecuteSql(std::string("BEGIN EXCLUSIVE;"));
         try {
             st.FetchRow();
         } catch (...) {
             // The statement is finalized and the lock given back first, then the same exception
             // goes on to the test body, which checks it.
             st.FinalizeQuery();
             locker.ExecuteSql(std::string("ROLLBACK;"));
             throw;
         }
     },
     "FetchRow() SQLITE_BUSY", 5},
    {"OpenInMissingFolder",
     [](SQLiteWrapperTest& t, auto&, auto&) {
         SQLiteDatabase db;
         // SQLite creates a missing database file but not a missing folder, so the open itself
         // fails.
         db.Open(t.DbPath("no-such-folder") / "x.db");
     },
     "unable to open database file", 14},
};

// The name becomes part of the test's name, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, SQLiteWrapperFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A member of a shared data root puts a link where a database or its journal
// lies: the connection is refused in words naming that file, and what the
// link leads to keeps every byte.
struct PlantedCase {
    const char* name;
    // Added to the database's file name; empty means that the database itself is the link.
    const char* suffix;
    int code;
};

class SQLitePlantedLinkTest : public CDatabaseTestFixture,
                              public ::testing::WithParamInterface<PlantedCase> {};

// Reads the whole file in binary mode, so that two snapshots can be compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(SQLitePlantedLinkTest, IsRefusedByNameAndItsTargetKeepsEveryByte) {
    const PlantedCase& c = GetParam();
    const std::filesystem::path database = DbPath("SingleAnalysis");
    const std::filesystem::path target = DbPath("elsewhere.db");
    Exec(target, "CREATE TABLE T (a INTEGER); INSERT INTO T VALUES (1);");
    // A link in place of a companion file needs a real database beside it. In the "" case the name
    // must stay free, or create_symlink would throw.
    if (*c.suffix != '\0')
        Exec(database, "CREATE TABLE T (a INTEGER);");
    std::filesystem::path link = database;
    // Appends without a separator: "SingleAnalysis" becomes "SingleAnalysis-journal", where the /
    // operator would have made a folder level.
    link += c.suffix;
    std::filesystem::create_symlink(target, link);
    const std::string before = Bytes(target);
    try {
        // The refusal may come from the constructor or from the INSERT; both stand inside the try,
        // so either point is accepted.
        SQLiteDatabase db(database);
        SQLiteStatement(&db).ExecuteSql(std::string("INSERT INTO T VALUES (2);"));
        FAIL() << "no exception";
    } catch (const SQLiteException& e) {
        EXPECT_EQ(e.GetErrorDescription(), link.string() + " is a symbolic link, which is not followed");
        EXPECT_EQ(e.GetSqliteResultCode(), c.code);
    }
    EXPECT_EQ(Bytes(target), before);
    // Removes the link itself and not what it leads to.
    std::filesystem::remove(link);
}

INSTANTIATE_TEST_SUITE_P(Links, SQLitePlantedLinkTest,
                         ::testing::Values(PlantedCase{"Database", "", SQLITE_CANTOPEN_SYMLINK},
                                           PlantedCase{"Journal", "-journal", SQLITE_CANTOPEN},
                                           PlantedCase{"WriteAheadLog", "-wal", SQLITE_CANTOPEN},
                                           PlantedCase{"SharedMemory", "-shm", SQLITE_CANTOPEN}),
                         [](const auto& info) { return std::string(info.param.name); });

// A member puts what is no plain file with one name where a database or one
// of its companions lies, before the connection opens or after (a journal
// is opened only when a statement needs it): SQLite's look for a leftover
// journal would wait for ever on a FIFO and a second name would write into
// another study's database. Each is refused at once, naming the file, and
// the other study's database keeps every byte.
enum class Plant { Fifo, Folder, Device, HardLink };

// What to plant, where and when. The field why is the end of the expected message, which begins
// with the planted file's path and a space.
struct NotPlainCase {
    const char* name;
    const char* suffix;
    Plant plant;
    // When true the connection is already open at planting, so the refusal has to come from
    // running the statement and not from Open.
    bool afterOpen;
    const char* why;
};

void PrintTo(const NotPlainCase& c, std::ostream* os) {
    *os << c.name;
}

class SQLiteNotPlainFileTest : public CDatabaseTestFixture,
                               public ::testing::WithParamInterface<NotPlainCase> {};

// Plants the file, runs an INSERT on another thread, compares the refusal with the expected words,
// then removes the plant and shows that the same database object works again.
TEST_P(SQLiteNotPlainFileTest, IsRefusedAtOnceByNameAndAnotherStudysDatabaseKeepsEveryByte) {
    const NotPlainCase& c = GetParam();
    const std::filesystem::path database = DbPath("SingleAnalysis");
    const std::filesystem::path other = DbPath("other.db");
    // The hard link cases give this file its second name; in the others it is a bystander that
    // must not change either.
    Exec(other, "CREATE TABLE T (a INTEGER); INSERT INTO T VALUES (1);");
    if (*c.suffix != '\0')
        Exec(database, "CREATE TABLE T (a INTEGER); INSERT INTO T VALUES (1);");
    std::filesystem::path planted = database;
    planted += c.suffix;
    // Runs later, before or after the open as the case asks. It answers false where the system
    // call is refused, which skips the test, while a hard link that cannot be made throws.
    const auto plant = [&] {
        switch (c.plant) {
            case Plant::Fifo:
                return ::mkfifo(planted.c_str(), 0666) == 0;
            case Plant::Folder:
                return std::filesystem::create_directory(planted);
            case Plant::Device:
                return ::mknod(planted.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
            case Plant::HardLink:
                std::filesystem::create_hard_link(other, planted);
                return true;
        }
        return false;
    };
    const std::string before = Bytes(other);

    SQLiteDatabase db;
    if (c.afterOpen)
        db.Open(database);
    if (!plant())
        GTEST_SKIP() << "cannot make " << planted << " here (a device needs root)";
    // Runs on its own thread so that this one can notice a hang. Both share db by reference, so it
    // must not be touched here until run.get() has returned.
    auto run = std::async(std::launch::async, [&]() -> std::string {
        try {
            // Only the cases planted before opening still have to open here; in the others the
            // INSERT is the first step after planting.
            if (!db.IsOpen())
                db.Open(database);
            SQLiteStatement(&db).ExecuteSql(std::string("INSERT INTO T VALUES (2);"));
            return "no exception";
        } catch (const SQLiteException& e) {
            // The text is handed back as the result, so a refusal and the "no exception" answer go
            // through the same comparison below.
            return e.GetErrorDescription();
        }
    });
    // The wait only ends a hang: a writer on the FIFO frees the blocked open.
    if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Does not end the test, so the line below still runs. Its O_NONBLOCK lets that open
        // return at once even if nobody is reading, so this thread cannot get stuck as well.
        ADD_FAILURE() << "no answer: the open waits on " << planted;
        ::close(::open(planted.c_str(), O_WRONLY | O_NONBLOCK));
    }
    // Waits for the thread to end, after which db and the files belong to this thread again.
    EXPECT_EQ(run.get(), planted.string() + " " + c.why);
    EXPECT_EQ(Bytes(other), before);

    // Once it is gone the study's database is written (made, where it was
    // missing) and its journal made as usual.
    db.Close();
    // For a hard link this takes away only the second name; the other study's file stays.
    std::filesystem::remove(planted);
    db.Open(database);
    SQLiteStatement statement(&db);
    // Where a companion was planted the table exists already; where the database itself was, the
    // file is new and empty. IF NOT EXISTS covers both.
    statement.ExecuteSql(std::string("CREATE TABLE IF NOT EXISTS T (a INTEGER);"));
    // A value used nowhere else: 1 is the first row and 2 the refused insert, so counting 3s finds
    // exactly this write.
    statement.ExecuteSql(std::string("INSERT INTO T VALUES (3);"));
    db.Close();
    EXPECT_EQ(Query(database, "SELECT COUNT(*) FROM T WHERE a = 3"), std::vector<std::string>{"1"});
    EXPECT_EQ(Bytes(other), before);
}

// Entries with an empty suffix have afterOpen false, because there the planted file is the
// database itself and has to be in place when it is opened.
const NotPlainCase kNotPlain[] = {
    {"FifoAsJournal", "-journal", Plant::Fifo, false, "is not a plain file (a FIFO)"},
    {"FifoAsJournalAfterOpen", "-journal", Plant::Fifo, true, "is not a plain file (a FIFO)"},
    {"FifoAsDatabase", "", Plant::Fifo, false, "is not a plain file (a FIFO)"},
    {"FifoAsWriteAheadLogAfterOpen", "-wal", Plant::Fifo, true, "is not a plain file (a FIFO)"},
    {"FolderAsDatabase", "", Plant::Folder, false, "is not a plain file (a folder)"},
    {"FolderAsJournalAfterOpen", "-journal", Plant::Folder, true, "is not a plain file (a folder)"},
    {"DeviceAsJournal", "-journal", Plant::Device, false, "is not a plain file (a device)"},
    {"DeviceAsSharedMemory", "-shm", Plant::Device, false, "is not a plain file (a device)"},
    {"DeviceAsJournalAfterOpen", "-journal", Plant::Device, true, "is not a plain file (a device)"},
    {"SecondNameAsDatabase", "", Plant::HardLink, false, "has more than one name (a hard link)"},
    {"SecondNameAsJournal", "-journal", Plant::HardLink, false, "has more than one name (a hard link)"},
    {"SecondNameAsJournalAfterOpen", "-journal", Plant::HardLink, true,
     "has more than one name (a hard link)"},
};

INSTANTIATE_TEST_SUITE_P(Plants, SQLiteNotPlainFileTest, ::testing::ValuesIn(kNotPlain),
                         [](const auto& info) { return std::string(info.param.name); });

// A member puts a link in the place of the database's folder (the record
// folder in the group's records folder): it is refused in words naming the
// link and nothing is made where it leads. A link in a folder only its owner
// may write (the user's own, a data root reached through it) is followed.
struct FolderLinkCase {
    const char* name;
    // Permissions of the folder that holds the link, which decide whether the link may be
    // followed.
    mode_t holderMode;
    bool followed;
};

class SQLiteFolderLinkTest : public CDatabaseTestFixture,
                             public ::testing::WithParamInterface<FolderLinkCase> {};

// One body serves both outcomes: reaching the end of the try is right only for a followed link,
// and the catch only for a refused one.
TEST_P(SQLiteFolderLinkTest, IsFollowedOnlyWhereNoOtherUserCouldHavePutIt) {
    const FolderLinkCase& c = GetParam();
    const std::filesystem::path holder = DbPath("records");
    const std::filesystem::path elsewhere = DbPath("elsewhere");
    std::filesystem::create_directories(holder);
    std::filesystem::create_directories(elsewhere);
    // The link stands for the database's folder, so the last part of the path, PersonalDB, is not
    // a link itself.
    const std::filesystem::path link = holder / "{GUID}";
    std::filesystem::create_directory_symlink(elsewhere, link);
    // Set by chmod because the mode of a newly created folder is cut down by the umask, which
    // could drop the group's write bit that the first case needs.
    ASSERT_EQ(::chmod(holder.c_str(), c.holderMode), 0);
    try {
        SQLiteDatabase db(link / "PersonalDB");
        SQLiteStatement(&db).ExecuteSql(std::string("CREATE TABLE T (a INTEGER);"));
        EXPECT_TRUE(c.followed);
        // The file turning up in the target folder proves that the link was really followed.
        EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere / "PersonalDB"));
    } catch (const SQLiteException& e) {
        EXPECT_FALSE(c.followed) << e.GetErrorDescription();
        EXPECT_EQ(e.GetErrorDescription(),
                  link.string() +
                      " is a symbolic link in a folder other users may write, which is not followed");
        EXPECT_EQ(e.GetSqliteResultCode(), SQLITE_CANTOPEN_SYMLINK);
        // The refusal has to come before SQLite creates anything, even an empty database file.
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
    ::chmod(holder.c_str(), 0755);
}

// What decides is the group's write bit, octal 020: it is set in 02775 and not in 0755.
INSTANTIATE_TEST_SUITE_P(Links, SQLiteFolderLinkTest,
                         ::testing::Values(FolderLinkCase{"InAFolderOfTheGroup", 02775, false},
                                           FolderLinkCase{"InAFolderOnlyItsOwnerWrites", 0755, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SQLiteWrapperTest, StepsRowsAndReadsColumnsByIndexAndName) {
    // The name dup is given to both a and c. In row 1 these are 1 and 1.5, so the value read shows
    // which of the two was taken.
    m_stmt.Prepare(std::string("SELECT a, b, c, a AS dup, c AS dup FROM T ORDER BY a"));
    ASSERT_TRUE(m_stmt.FetchRow());
    EXPECT_EQ(m_stmt.GetColumnInt(0), 1);
    EXPECT_EQ(m_stmt.GetColumnString(1), "one");
    EXPECT_EQ(std::u16string(m_stmt.GetColumnString16(std::string("b"))), u"one");
    EXPECT_DOUBLE_EQ(m_stmt.GetColumnDouble(std::string("c")), 1.5);
    // Two result columns of one name: the later one wins.
    EXPECT_DOUBLE_EQ(m_stmt.GetColumnDouble(std::string("dup")), 1.5);
    EXPECT_TRUE(m_stmt.GetColumnBool(0));
    ASSERT_TRUE(m_stmt.FetchRow());
    // A NULL column gives a null pointer here but an empty string from GetColumnString. Callers
    // must check the pointer before building a string from it, as the read of row 1 above may only
    // skip because b is 'one' there.
    EXPECT_EQ(m_stmt.GetColumnString16(1), nullptr);
    EXPECT_EQ(m_stmt.GetColumnString(1), "");
    EXPECT_EQ(m_stmt.GetColumnInt64(std::string("a")), 2);
    ASSERT_TRUE(m_stmt.FetchRow());
    EXPECT_FALSE(m_stmt.FetchRow());
    m_stmt.FinalizeQuery();
}

TEST_F(SQLiteWrapperTest, CountRowsRewindsForASecondRead) {
    m_stmt.Prepare(std::string("SELECT a FROM T WHERE a >= ?1"));
    m_stmt.BindInt(1, 2);
    // Rows 2 and 3 match, so the count is 2. The bound value must survive the rewind, or the fetch
    // below would not find row 2.
    EXPECT_EQ(m_stmt.CountRows(), 2);
    ASSERT_TRUE(m_stmt.FetchRow());
    EXPECT_EQ(m_stmt.GetColumnInt(0), 2);
    m_stmt.FinalizeQuery();
}

TEST_F(SQLiteWrapperTest, AggregateResultIsLastRowsFirstColumnOrZero) {
    // COUNT(*) gives one row holding 0, while the next query gives no row at all. Both come back
    // as 0, so the result alone does not tell them apart.
    EXPECT_EQ(m_stmt.GetAggregateResult(std::u16string(u"SELECT COUNT(*) FROM T WHERE a > 10")), 0.0f);
    EXPECT_EQ(m_stmt.GetAggregateResult(std::string("SELECT a FROM T WHERE a > 10")), 0.0f);
    // The rows give 1.5, 2.5 and 3.5 in turn and the last one stays. 3.5 is exact in a float, so
    // plain equality works.
    EXPECT_EQ(m_stmt.GetAggregateResult(std::string("SELECT c FROM T ORDER BY a")), 3.5f);
}

TEST_F(SQLiteWrapperTest, BoundTextIsCopiedAtOnceAndNullBindsNull) {
    m_stmt.Prepare(std::u16string(u"INSERT INTO T (a, b) VALUES (?, ?)"));
    // Held on the heap so that it can be freed between binding and Execute; a statement that kept
    // only the pointer would then read freed memory.
    auto text = std::make_unique<std::u16string>(u"it's Größe");
    m_stmt.BindInt(1, 9);
    m_stmt.BindString16(2, text->c_str());
    text.reset();
    m_stmt.Execute();
    // SQLite accepts new values only after a statement that has run is reset, so each round is
    // bind, Execute, Reset.
    m_stmt.Reset();
    m_stmt.BindInt64(1, 10);
    m_stmt.BindString16(2, nullptr);
    m_stmt.Execute();
    m_stmt.Reset();
    m_stmt.BindInt(1, 11);
    m_stmt.BindString16(2, std::u16string(u"z\u00e9"));
    m_stmt.Execute();
    m_stmt.FinalizeQuery();
    EXPECT_EQ(Query(m_path, "SELECT a, b FROM T WHERE a >= 9 ORDER BY a"),
              (std::vector<std::string>{"9|it's Größe", "10|NULL", "11|zé"}));
}

TEST_F(SQLiteWrapperTest, CloseFailsWhileAStatementLivesAndSucceedsAfterFinalize) {
    m_stmt.Prepare(std::string("SELECT a FROM T"));
    // A failed Close must leave the connection usable: it still counts as open, and the same call
    // succeeds once the statement is finalized.
    EXPECT_THROW(m_db.Close(), SQLiteException);
    EXPECT_TRUE(m_db.IsOpen());
    m_stmt.FinalizeQuery();
    EXPECT_NO_THROW(m_db.Close());
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_TRUE(m_db.GetPath().empty());
}

TEST_F(SQLiteWrapperTest, SecondOpenClosesTheFirstFile) {
    const auto second = DbPath("second.db");
    Exec(second, "CREATE TABLE Other (x);");
    m_db.Open(second);
    EXPECT_EQ(m_db.GetPath(), second);
    // m_stmt points to the database object and not to a file, so after the second Open its query
    // runs on second.db, where it finds the table Other.
    EXPECT_EQ(m_stmt.GetAggregateResult(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name='Other'")),
              1.0f);
}

TEST_F(SQLiteWrapperTest, RollbackUndoesTheTransaction) {
    m_stmt.BeginTransaction();
    m_stmt.ExecuteSql(std::string("DELETE FROM T;"));
    // Leaves a compiled statement in m_stmt, so the rollback has to work although the object is
    // still in use.
    m_stmt.Prepare(std::string("SELECT 1"));
    m_stmt.RollbackTransaction();
    EXPECT_EQ(Query(m_path, "SELECT COUNT(*) FROM T"), std::vector<std::string>{"3"});
}

// Another program's connection holding the write lock: BEGIN EXCLUSIVE on
// its own thread until Release (or, with a hold time, for that long).
class CExclusiveHolder {
public:
    // Returns only after the thread has reported whether it got the lock, so Held() is settled and
    // a test can rely on the lock from the next line on.
    CExclusiveHolder(const std::filesystem::path& db, std::chrono::milliseconds hold) {
        std::promise<bool> held;
        auto heldFuture = held.get_future();
        // The path and hold time are copied because the thread runs on after the constructor and
        // its arguments are gone.
        m_thread = std::thread([this, db, hold, &held] {
            sqlite3* handle = nullptr;
            const bool ok = sqlite3_open(db.c_str(), &handle) == SQLITE_OK &&
                            sqlite3_exec(handle, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
            held.set_value(ok);
            if (hold.count() > 0)
                std::this_thread::sleep_for(hold);
            else
                m_releaseFuture.wait();
            sqlite3_exec(handle, "COMMIT;", nullptr, nullptr, nullptr);
            sqlite3_close(handle);
        });
        m_held = heldFuture.get();
    }
    // Release comes before join: with a hold time of 0 the thread waits for that signal, and
    // joining first would never end.
    ~CExclusiveHolder() {
        Release();
        m_thread.join();
    }
    bool Held() const { return m_held; }
    void Release() {
        // A promise can be set only once and throws the second time. The flag lets a test call
        // Release and the destructor call it again.
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    // Made from m_release, so it must stay declared after it.
    std::future<void> m_releaseFuture = m_release.get_future();
    bool m_released = false;
    bool m_held = false;
    std::thread m_thread;
};

class SQLiteBusyTest : public SQLiteWrapperTest {
protected:
    void TearDown() override {
        // The setting is shared by all connections in the process, so it is put back for the tests
        // that follow.
        SQLiteDatabase::SetBusyTimeoutSetting(SQLiteDatabase::kDefaultBusyTimeout);
        SQLiteWrapperTest::TearDown();
    }
};

TEST_F(SQLiteBusyTest, AWriteWaitsForAnotherProgramsLockAndThenSucceeds) {
    using namespace std::chrono;
    // The lock below lasts one second, so the test makes sense only if the wait allowed is clearly
    // longer.
    ASSERT_GE(SQLiteDatabase::GetBusyTimeoutSetting(), seconds(2));
    const auto start = steady_clock::now();
    CExclusiveHolder holder(m_path, seconds(1));
    ASSERT_TRUE(holder.Held());
    EXPECT_NO_THROW(m_stmt.ExecuteSql(std::string("INSERT INTO T VALUES (4, 'vier', 4.5);")));
    // Proves that the write really waited. The limit lies a little under the one second hold to
    // allow for timer differences.
    EXPECT_GE(steady_clock::now() - start, milliseconds(900));
    EXPECT_EQ(Query(m_path, "SELECT b FROM T WHERE a = 4"), std::vector<std::string>{"vier"});
}

TEST_F(SQLiteBusyTest, ALockHeldLongerThanTheTimeoutFailsWithSQLitesBusyError) {
    using namespace std::chrono;
    // Set before m_db is opened again and before dao is made; the lock is taken only after both.
    SQLiteDatabase::SetBusyTimeoutSetting(milliseconds(100));
    m_db.Open(m_path); // the setting applies to connections opened from now on
    QEL::VY7::DAL::CConfigDao dao(m_path);
    CExclusiveHolder holder(m_path, milliseconds(0));
    ASSERT_TRUE(holder.Held());

    const auto start = steady_clock::now();
    try {
        m_stmt.ExecuteSql(std::string("INSERT INTO T VALUES (4, 'vier', 4.5);"));
        ADD_FAILURE() << "no exception";
    } catch (const SQLiteException& e) {
        // The low byte is the primary code, so extended codes pass too: SQLITE_BUSY_SNAPSHOT is
        // 517, and 517 & 0xff is 5, SQLITE_BUSY.
        EXPECT_EQ(e.GetSqliteResultCode() & 0xff, SQLITE_BUSY);
        EXPECT_EQ(e.GetErrorDescription(), "database is locked");
    }
    // The two limits bracket the wait: at least about the 100 ms that were set, and less than the
    // default.
    EXPECT_GE(steady_clock::now() - start, milliseconds(90));
    EXPECT_LT(steady_clock::now() - start, SQLiteDatabase::kDefaultBusyTimeout) << "not the default wait";

    // A table class reports it as a failure, with SQLite's text in its log entry.
    EXPECT_EQ(dao.CreateTable(), 0);
    // Has to be a fatal check, since back() on an empty list is undefined.
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors().back().message.find("database is locked"), std::string::npos)
        << Errors().back().message;
    holder.Release();
}

} // namespace
