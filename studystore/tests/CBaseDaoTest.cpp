/*
 * Tests what CBaseDao offers its table classes: opening and handing over connections, creating a
 * table with default rows, batches, copying and upgrading from another file, and a connection
 * cache per thread. CSampleDao passes its SQL to the base helpers, and the tests then check the
 * stored rows, the logged errors and the descriptors open on a file. The descriptor count reads
 * /proc/self/fd, so it needs Linux. The cache test starts with GloblaInit and ends with RealeseTls
 * and GloblaFree, since the other tests rely on a connection closing with its DAO.
 */
#include "studystore/CBaseDao.h"
#include "studystore/sqlite/SQLiteStatement.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CBaseDao;

namespace {

// A minimal DAO written the way every table class is written.
class CSampleDao : public CBaseDao {
public:
    explicit CSampleDao(const fs::path& path = {},
                        std::vector<std::string_view> defaults = {"VALUES (1, 'a')", "VALUES (2, 'b')"})
        : CBaseDao("SampleDao", path), m_defaults(std::move(defaults)) {}

    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion, const fs::path& oldPath) override {
        return UpgradeByCopy(newVersion, oldVersion, oldPath);
    }
    int CreateTable() override {
        // The CHECK lets a test make a chosen row fail: names of ten or more characters are
        // refused. Each default supplies the VALUES part that completes the INSERT head.
        return CreateTableWithRows(
            "CREATE TABLE Sample (ID INTEGER NOT NULL, Name TEXT CHECK (length(Name) < 10))",
            "INSERT INTO Sample (ID, Name) ", m_defaults);
    }
    const char* GetTableName() const override { return "Sample"; }

    int AddNames(const std::vector<std::string>& names) {
        return RunBatch("INSERT INTO Sample (ID, Name) VALUES (?1, ?2);", names.size(),
                        [&](Kompex::SQLiteStatement& st, std::size_t i) {
                            // IDs start at 10, so added names sort after the defaults 1 and 2: "c"
                            // and "d" get 10 and 11.
                            st.BindInt(1, static_cast<int>(i) + 10);
                            st.BindString(2, names[i]);
                            return true;
                        });
    }
    int Names(std::vector<std::string>& out) {
        return ReadRows("SELECT Name FROM Sample ORDER BY ID;", {},
                        [&](Kompex::SQLiteStatement& st) { out.push_back(st.GetColumnString(0)); });
    }

private:
    // These are views, so the texts must outlive the DAO; the string literals used here do.
    std::vector<std::string_view> m_defaults;
};

// How many descriptors of this process have the file open.
int OpenDescriptors(const fs::path& file) {
    // Throws if the file does not exist, so ask only about files already created. Resolving links
    // makes the path comparable with the targets under /proc/self/fd.
    const fs::path target = fs::canonical(file);
    int count = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A descriptor can close between listing and reading. With the error code the result is
        // then an empty path that does not match, instead of an exception.
        if (fs::read_symlink(fd.path(), ec) == target)
            ++count;
    }
    return count;
}

class CBaseDaoTest : public CDatabaseTestFixture {
protected:
    std::vector<std::string> NamesIn(const fs::path& db) {
        return Query(db, "SELECT Name FROM Sample ORDER BY ID");
    }
};

TEST_F(CBaseDaoTest, FailedOpenLeavesNoConnectionAndLogsOnce) {
    // SQLite can create a missing file but not a missing folder, so this open has to fail.
    CSampleDao dao(DbPath("missing-folder") / "db");
    EXPECT_EQ(dao.IsOpen(), 0);
    EXPECT_TRUE(dao.GetDBPath().empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "BaseDao");
    // An operation without a connection fails cleanly.
    EXPECT_EQ(dao.CreateTable(), 0);
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(CBaseDaoTest, TakeoverChainClosesOnlyAtTheLast) {
    const fs::path db = DbPath("chain");
    auto first = std::make_unique<CSampleDao>(db);
    auto second = std::make_unique<CSampleDao>();
    auto third = std::make_unique<CSampleDao>();
    ASSERT_EQ(first->IsOpen(), 1);
    EXPECT_EQ(first->GetDBPath(), db);
    // A takeover passes the connection on: the giver then counts as closed and its operations
    // fail.
    EXPECT_EQ(second->OpenAndTakeover(first.get()), 1);
    EXPECT_EQ(third->OpenAndTakeover(second.get()), 1);
    EXPECT_EQ(first->IsOpen(), 0);
    EXPECT_EQ(second->IsOpen(), 0);
    EXPECT_EQ(first->CreateTable(), 0);
    EXPECT_EQ(second->CreateTable(), 0);
    // The path does not travel with the connection, so the last holder has none to report.
    EXPECT_TRUE(third->GetDBPath().empty());
    // The former holders go first, to show that their destructors leave the connection open for
    // the third.
    first.reset();
    second.reset();
    EXPECT_EQ(OpenDescriptors(db), 1);
    EXPECT_EQ(third->CreateTable(), 1);
    third.reset();
    EXPECT_EQ(OpenDescriptors(db), 0);
    EXPECT_EQ(NamesIn(db), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CBaseDaoTest, IsTableExistSeesTablesOnly) {
    const fs::path db = DbPath("exist");
    Exec(db, "CREATE TABLE Real (x); CREATE VIEW AView AS SELECT 1; CREATE INDEX AnIndex ON Real (x);");
    CSampleDao dao(db);
    EXPECT_EQ(dao.IsTableExist("Real"), 1);
    EXPECT_EQ(dao.IsTableExist("Sample"), 0);
    EXPECT_EQ(dao.IsTableExist("AView"), 0);
    EXPECT_EQ(dao.IsTableExist("AnIndex"), 0);
    // Pasted into the query, this name would make its condition true for every row; taken as a
    // plain value it matches no table.
    EXPECT_EQ(dao.IsTableExist("x' OR '1'='1"), 0);
    // Clearing a table that does not exist returns 0 but, unlike other failures here, logs
    // nothing.
    EXPECT_EQ(dao.ClearTable(), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CBaseDaoTest, CreateTableWritesDefaultRowsAllOrNothing) {
    const fs::path db = DbPath("defaults");
    CSampleDao good(db);
    EXPECT_EQ(good.CreateTable(), 1);
    EXPECT_EQ(NamesIn(db), (std::vector<std::string>{"a", "b"}));

    const fs::path bad = DbPath("bad-defaults");
    // The second name has 19 characters and breaks the CHECK. The table itself must be gone
    // afterwards, so creation and default rows have to share one transaction.
    CSampleDao failing(bad, {"VALUES (1, 'a')", "VALUES (2, 'far too long a name')"});
    EXPECT_EQ(failing.CreateTable(), 0);
    EXPECT_EQ(failing.IsTableExist("Sample"), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "SampleDao");
    EXPECT_NE(Errors()[0].function.find("CreateTable"), std::string::npos) << Errors()[0].function;
}

TEST_F(CBaseDaoTest, BatchFailingAtItsThirdRowStoresNothingAndLogsOnce) {
    const fs::path db = DbPath("batch");
    CSampleDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // "c" and "d" are valid, but the third name has 13 characters; the two rows before it have to
    // be undone with it.
    EXPECT_EQ(dao.AddNames({"c", "d", "much too long", "e"}), 0);
    EXPECT_EQ(NamesIn(db), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "SampleDao");
    // The log must name AddNames, the method that called RunBatch.
    EXPECT_NE(Errors()[0].function.find("AddNames"), std::string::npos) << Errors()[0].function;
    EXPECT_NE(Errors()[0].message.find("CHECK constraint failed"), std::string::npos);
    // No bound value reaches the log.
    EXPECT_EQ(Errors()[0].message.find("much too long"), std::string::npos);

    // An empty batch is a success, and the DAO still works after the rollback.
    EXPECT_EQ(dao.AddNames({}), 1);
    EXPECT_EQ(dao.AddNames({"c", "d"}), 1);
    EXPECT_EQ(NamesIn(db), (std::vector<std::string>{"a", "b", "c", "d"}));
}

class CBaseDaoCopyTest : public CBaseDaoTest {
protected:
    void SetUp() override {
        CBaseDaoTest::SetUp();
        // The apostrophe would end a quoted path early if it were put into SQL unescaped.
        m_old = DbPath("it's old");
        // Sample has the two columns the target expects; Wide has three and cannot fit.
        Exec(m_old, "CREATE TABLE Sample (ID INTEGER, Name TEXT);"
                    "INSERT INTO Sample VALUES (7, 'x'), (8, 'y');"
                    "CREATE TABLE Wide (ID INTEGER, Name TEXT, Extra TEXT);"
                    "INSERT INTO Wide VALUES (9, 'z', 'w');");
        m_new = DbPath("new");
        m_dao = std::make_unique<CSampleDao>(m_new);
        ASSERT_EQ(m_dao->CreateTable(), 1);
    }
    // Lets go of the DAO, and with it the connection, before the base fixture is torn down.
    void TearDown() override {
        m_dao.reset();
        CBaseDaoTest::TearDown();
    }
    fs::path m_old;
    fs::path m_new;
    std::unique_ptr<CSampleDao> m_dao;
};

TEST_F(CBaseDaoCopyTest, CopyTableAppendsFromAPathWithAnApostrophe) {
    EXPECT_EQ(m_dao->CopyTable("Sample", m_old), 1);
    // Copying adds to what is there: the default rows stay in front of IDs 7 and 8.
    EXPECT_EQ(NamesIn(m_new), (std::vector<std::string>{"a", "b", "x", "y"}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CBaseDaoCopyTest, CopyTableWithMismatchedColumnsFailsAndDetaches) {
    EXPECT_EQ(m_dao->CopyTable("Wide", m_old), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "BaseDao");
    EXPECT_EQ(NamesIn(m_new), (std::vector<std::string>{"a", "b"}));
    // Detached: the next copy can attach again.
    EXPECT_EQ(m_dao->CopyTable("Sample", m_old), 1);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(CBaseDaoCopyTest, CopyTableRefusesNamesTheSourceDoesNotHave) {
    // SQLite cannot bind a table name as a parameter, so text like this has to be refused rather
    // than run.
    EXPECT_EQ(m_dao->CopyTable("Sample; DROP TABLE Sample", m_old), 0);
    EXPECT_EQ(m_dao->CopyTable("Sample", DbPath("absent")), 0);
    // Opening a missing database would by default create it; a failed copy must leave no such
    // file.
    EXPECT_FALSE(fs::exists(DbPath("absent")));
    EXPECT_EQ(NamesIn(m_new), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m_dao->CopyTable("Sample", m_old), 1);
}

TEST_F(CBaseDaoCopyTest, UpgradeActsOnlyForVersionOneOverZero) {
    struct Case {
        std::uint64_t newVersion;
        std::uint64_t oldVersion;
        std::vector<std::string> rows;
    };
    // The cases run in turn on one table. The first two leave the defaults alone; 1 over 0
    // replaces them with the old file's rows. Running it again gives x and y once more, not twice,
    // so the old contents are cleared before copying.
    const Case cases[] = {{1, 1, {"a", "b"}}, {2, 0, {"a", "b"}}, {1, 0, {"x", "y"}}, {1, 0, {"x", "y"}}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_dao->Upgrade(c.newVersion, c.oldVersion, m_old), 1);
        EXPECT_EQ(NamesIn(m_new), c.rows) << c.newVersion << " over " << c.oldVersion;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CBaseDaoCopyTest, FailedUpgradeKeepsTheTableAsItWas) {
    const fs::path wide = DbPath("wide");
    // The extra column makes the copy fail, and the rows "a" and "b" must survive although an
    // upgrade replaces the contents.
    Exec(wide,
         "CREATE TABLE Sample (ID INTEGER, Name TEXT, Extra TEXT); INSERT INTO Sample VALUES (1, 'q', 'r');");
    EXPECT_EQ(m_dao->Upgrade(1, 0, wide), 0);
    EXPECT_EQ(NamesIn(m_new), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(m_dao->Upgrade(1, 0, m_old), 1);
    EXPECT_EQ(NamesIn(m_new), (std::vector<std::string>{"x", "y"}));
}

TEST_F(CBaseDaoTest, ThreadCacheSharesOneConnectionPerPathUntilReleased) {
    const fs::path one = DbPath("one");
    const fs::path two = DbPath("two");
    ASSERT_EQ(CBaseDao::GloblaInit(), 1);
    {
        CSampleDao a(one);
        CSampleDao b(one);
        EXPECT_EQ(a.CreateTable(), 1);
        // Two DAOs on the same path, one open descriptor: they share the cached connection.
        EXPECT_EQ(OpenDescriptors(one), 1);
        std::vector<std::string> names;
        EXPECT_EQ(b.Names(names), 1);
        EXPECT_EQ(names.size(), 2u);
        // Another path gets its own connection; the cached one stays on its file.
        EXPECT_EQ(a.Open(two), 1);
        EXPECT_EQ(a.IsTableExist("Sample"), 0);
        EXPECT_EQ(b.IsTableExist("Sample"), 1);
        // Close ends only the DAO's use of the connection. The cache keeps both files open, as the
        // counts of 1 below show, until RealeseTls closes them.
        a.Close();
        b.Close();
    }
    EXPECT_EQ(OpenDescriptors(one), 1);
    EXPECT_EQ(OpenDescriptors(two), 1);
    CBaseDao::RealeseTls();
    EXPECT_EQ(OpenDescriptors(one), 0);
    EXPECT_EQ(OpenDescriptors(two), 0);
    EXPECT_EQ(CBaseDao::GloblaFree(), 1);
    EXPECT_EQ(CBaseDao::GetDBVersion(), 1u);
}

} // namespace
