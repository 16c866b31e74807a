/*
 * Exercises CTechnicianMarkerLogDao against SQLite files: numbering of new rows, lookups, edits,
 * bulk inserts and the upgrade from an older table. Tests write through the DAO and mostly check
 * the table with the fixture's Query, which gives each row as '|'-joined text, so a slip in the
 * DAO's reading cannot hide one in its writing. Calls return 1 for success and 0 for failure, and
 * a 1 does not promise that a row matched. Failures are also looked for in the fixture's error
 * list.
 */
#include "studystore/CTechnicianMarkerLogDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CTechnicianMarkerLogDao;
using QEL::VY7::Entity::TechnMarkerLog;

namespace {

class CTechnicianMarkerLogDaoTest : public CDatabaseTestFixture {
protected:
    // A version-0 file: the table without BioCalibrationStatus.
    fs::path MakeOldFile(const std::string& rows) {
        // The name is fixed, so call this once per test: a second call would run CREATE TABLE on a
        // file that already has the table.
        const fs::path old = DbPath("old.db");
        Exec(old, "CREATE TABLE TechnicianMarkerLogTable (TechnicianMarkerLogID INTEGER, "
                  "TechnicianMarkerLogTime INTEGER DEFAULT 0, TechnicianMarkerLogSubtypeNum INTEGER, "
                  "TechnicianMarkerLogMarkerType INTEGER DEFAULT 0);" +
                      rows);
        return old;
    }
};

TEST_F(CTechnicianMarkerLogDaoTest, AddOneNumbersFromTheLargestStoredId) {
    const fs::path db = DbPath("PersonalDB");
    CTechnicianMarkerLogDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // Starts at -1 so that the 0 below proves the call wrote its answer for an empty table.
    int maxId = -1;
    EXPECT_EQ(dao.GetMaxID(maxId), 1);
    EXPECT_EQ(maxId, 0);

    // The ID passed in is ignored: the largest stored ID is 0, so 99 becomes 1.
    EXPECT_EQ(dao.AddOneMarkerLog({99, 1000, 101, 0, -1}), 1);
    EXPECT_EQ(Query(db, "SELECT TechnicianMarkerLogID FROM TechnicianMarkerLogTable"),
              std::vector<std::string>{"1"});

    // Bulk rows keep their own IDs, even 7 twice. The largest is then 7, so the next single add
    // gets 8 although it passes 1.
    const TechnMarkerLog given[] = {{2, 2000, 102, 0, 0}, {7, 3000, 151, 1, 2}, {7, 3500, 151, 1, 1}};
    ASSERT_EQ(dao.AddManyMarkerLog(given, 3), 1);
    EXPECT_EQ(dao.AddOneMarkerLog({1, 4000, 102, 3, 1}), 1);
    EXPECT_EQ(dao.GetMaxID(maxId), 1);
    EXPECT_EQ(maxId, 8);

    TechnMarkerLog byId;
    ASSERT_EQ(dao.GetMarkerLogByID(8, byId), 1);
    EXPECT_EQ(byId.Time, 4000);
    EXPECT_EQ(byId.MarkerType, 3);
    EXPECT_EQ(byId.BioCalibrationStatus, 1);
    // Duplicate IDs stay as given; the last row read wins.
    ASSERT_EQ(dao.GetMarkerLogByID(7, byId), 1);
    EXPECT_EQ(byId.Time, 3500);
    // No row has ID 42, yet the call returns 1 and leaves the record alone. Callers must look at
    // the record, not the result, to learn whether a row was found.
    TechnMarkerLog untouched{-5, -5, -5, -5, -5};
    EXPECT_EQ(dao.GetMarkerLogByID(42, untouched), 1);
    EXPECT_EQ(untouched.ID, -5);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CTechnicianMarkerLogDaoTest, ReadsUpdatesAndDeletesByIdAndSubtype) {
    const fs::path db = DbPath("SingleAnalysis");
    CTechnicianMarkerLogDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    const TechnMarkerLog given[] = {{1, 100, 101, 0, -1}, {2, 200, 102, 0, -1}, {3, 300, 101, 0, -1}};
    ASSERT_EQ(dao.AddManyMarkerLog(given, 3), 1);

    std::vector<TechnMarkerLog> lightsOn(1);
    ASSERT_EQ(dao.GetMarkerBySubType(101, lightsOn), 1);
    ASSERT_EQ(lightsOn.size(), 3u); // appended after the element already there
    EXPECT_EQ(lightsOn[1].ID, 1);
    EXPECT_EQ(lightsOn[2].ID, 3);

    EXPECT_EQ(dao.UpdateMarkerLog({2, 250, 160, 3, 1}), 1);
    EXPECT_EQ(dao.UpdateMarkerLogTimeByID(3, 333), 1);
    // Updating or deleting an ID that is not stored counts as success and changes nothing.
    EXPECT_EQ(dao.UpdateMarkerLog({42, 1, 1, 1, 1}), 1);
    EXPECT_EQ(dao.DeleteMarkerLog(1), 1);
    EXPECT_EQ(dao.DeleteMarkerLog(42), 1);
    std::vector<TechnMarkerLog> all;
    ASSERT_EQ(dao.GetAllMarkerLog(all), 1);
    ASSERT_EQ(all.size(), 2u);
    // Row 1 is gone, row 2 was rewritten in full, and row 3 has a new time but its old subtype,
    // type and status.
    EXPECT_EQ(Query(db, "SELECT * FROM TechnicianMarkerLogTable ORDER BY TechnicianMarkerLogID"),
              (std::vector<std::string>{"2|250|160|3|1", "3|333|101|0|-1"}));
}

TEST_F(CTechnicianMarkerLogDaoTest, UpgradeCopiesTheFourOldColumns) {
    const fs::path old = MakeOldFile("INSERT INTO TechnicianMarkerLogTable VALUES (1, 500, 101, 0);"
                                     "INSERT INTO TechnicianMarkerLogTable VALUES (4, 900, 152, 1);");
    const fs::path db = DbPath("SingleAnalysis");
    CTechnicianMarkerLogDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // A marker row that tells a skipped upgrade (it stays) from a real one (it is replaced).
    const TechnMarkerLog stale{9, 9, 9, 9, 9};
    ASSERT_EQ(dao.AddManyMarkerLog(&stale, 1), 1);

    // The pairs 1, 1 and 2, 0 call for no copy: both return 1 and the stale row is still the
    // single one.
    EXPECT_EQ(dao.Upgrade(1, 1, old), 1);
    EXPECT_EQ(dao.Upgrade(2, 0, old), 1);
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM TechnicianMarkerLogTable"), std::vector<std::string>{"1"});

    EXPECT_EQ(dao.Upgrade(1, 0, old), 1);
    // The old rows replace the stale one, and the column they lack is filled with -1.
    EXPECT_EQ(Query(db, "SELECT * FROM TechnicianMarkerLogTable"),
              (std::vector<std::string>{"1|500|101|0|-1", "4|900|152|1|-1"}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CTechnicianMarkerLogDaoTest, FailedUpgradeKeepsTheTableAndDetaches) {
    // A five-column source does not fit the four-column copy.
    const fs::path wrong = DbPath("wrong.db");
    Exec(wrong, "CREATE TABLE TechnicianMarkerLogTable (a, b, c, d, e); INSERT INTO TechnicianMarkerLogTable "
                "VALUES (1, 2, 3, 4, 5);");
    const fs::path old = MakeOldFile("INSERT INTO TechnicianMarkerLogTable VALUES (3, 700, 101, 0);");
    const fs::path db = DbPath("SingleAnalysis");
    CTechnicianMarkerLogDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    ASSERT_EQ(dao.AddOneMarkerLog({0, 100, 102, 0, 2}), 1);

    EXPECT_EQ(dao.Upgrade(1, 0, wrong), 0);
    EXPECT_EQ(Query(db, "SELECT * FROM TechnicianMarkerLogTable"), std::vector<std::string>{"1|100|102|0|2"});
    // One failed upgrade leaves one error entry, and the row added before it is still in place.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "TechnicianMarkerLogDao");
    // The failed copy detached its source, so the next upgrade can attach.
    EXPECT_EQ(dao.Upgrade(1, 0, old), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM TechnicianMarkerLogTable"),
              std::vector<std::string>{"3|700|101|0|-1"});
    // CopyTableColumn appends.
    EXPECT_EQ(dao.CopyTableColumn(old), 1);
    // The same old row, ID 3, is now stored twice, as copying does not check for IDs already
    // present.
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM TechnicianMarkerLogTable"), std::vector<std::string>{"2"});
    // A missing old file is refused without creating it.
    EXPECT_EQ(dao.Upgrade(1, 0, DbPath("missing.db")), 0);
    EXPECT_FALSE(fs::exists(DbPath("missing.db")));
}

TEST_F(CTechnicianMarkerLogDaoTest, AddManyIsAllOrNothing) {
    const fs::path db = DbPath("SingleAnalysis");
    CTechnicianMarkerLogDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // The trigger lets IDs 1 and 2 in and aborts on 3, so the failure comes after two inserts. A
    // count of 0 then shows that those two were rolled back.
    Exec(db,
         "CREATE TRIGGER Refuse BEFORE INSERT ON TechnicianMarkerLogTable WHEN NEW.TechnicianMarkerLogID = 3 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const TechnMarkerLog given[] = {{1, 1, 101, 0, -1}, {2, 2, 101, 0, -1}, {3, 3, 101, 0, -1}};
    EXPECT_EQ(dao.AddManyMarkerLog(given, 3), 0);
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM TechnicianMarkerLogTable"), std::vector<std::string>{"0"});
    // A count of zero is a success, not an error, and never reaches the trigger.
    EXPECT_EQ(dao.AddManyMarkerLog(given, 0), 1);
}

} // namespace
