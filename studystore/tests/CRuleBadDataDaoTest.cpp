/*
 * Exercises a table of upper and lower limits keyed by channel name, where one name may own
 * several rows. Updates and deletes go by name and so reach all rows of that name. The upgrade
 * test swaps the table's content for that of an older file.
 */
#include "studystore/CRuleBadDataDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CRuleBadDataDao;
using QEL::VY7::Entity::RuleBadData;

namespace {

using CRuleBadDataDaoTest = CDatabaseTestFixture;

TEST_F(CRuleBadDataDaoTest, RowsByChannelNameAndAReaderThatEmptiesFirst) {
    const fs::path db = DbPath("SingleAnalysis");
    CRuleBadDataDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // The stale element must vanish although the table is empty, because this reader clears its
    // output before filling it.
    std::vector<RuleBadData> out{{"stale", 1, 0}};
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    EXPECT_TRUE(out.empty());

    ASSERT_EQ(dao.AddInfo({"C3-M2", 500, -500}), 1);
    ASSERT_EQ(dao.AddInfo({"C3-M2", 400, -400}), 1);
    // The quotes must be stored as plain text; if they became part of the SQL, later updates or
    // deletes could hit other rows.
    ASSERT_EQ(dao.AddInfo({"x' OR '1'='1", 10, -10}), 1);
    // Both C3-M2 rows change to 300 and -300. The unknown name on the next line matches nothing
    // and still returns 1.
    EXPECT_EQ(dao.UpdateInfo({"C3-M2", 300, -300}), 1);
    EXPECT_EQ(dao.UpdateInfo({"none", 1, 0}), 1);
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].UpperLimit, 300);
    EXPECT_EQ(out[1].LowerLimit, -300);
    EXPECT_EQ(out[2].ChannelName, "x' OR '1'='1");

    EXPECT_EQ(dao.DeleteInfo("C3-M2"), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleBadDataTable"), std::vector<std::string>{"x' OR '1'='1|10|-10"});
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CRuleBadDataDaoTest, UpgradeReplacesRowsWithTheOldFile) {
    const fs::path old = DbPath("old.db");
    Exec(old, "CREATE TABLE RuleBadDataTable (ChannelName TEXT, UpperLimit INTEGER, LowerLimit INTEGER);"
              "INSERT INTO RuleBadDataTable VALUES ('SpO2', 100, 50);");
    const fs::path db = DbPath("SingleAnalysis");
    CRuleBadDataDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    ASSERT_EQ(dao.AddInfo({"new", 1, 0}), 1);
    EXPECT_EQ(dao.Upgrade(1, 0, old), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleBadDataTable"), std::vector<std::string>{"SpO2|100|50"});
}

} // namespace
