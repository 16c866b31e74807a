/*
 * Checks the DAO of the analysis range against a real SQLite file. Each test creates the table and
 * adds rows through the DAO, then reads them back through it or straight from the file with Query,
 * so a fault in the DAO's own reader cannot hide a wrong row. A result of 1 means that the call
 * succeeded, not that a row was found or changed.
 */
#include "studystore/CRuleAnaRangeDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CRuleAnaRangeDao;
using QEL::VY7::Entity::RuleAnaRangeInfo;

namespace {

class CRuleAnaRangeDaoTest : public CDatabaseTestFixture {
protected:
    fs::path Db() const { return DbPath("SingleAnalysis"); }
};

TEST_F(CRuleAnaRangeDaoTest, UpdateChangesTheRangeButNotTheTotal) {
    CRuleAnaRangeDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    RuleAnaRangeInfo info{7, 7, 7, 7};
    // An empty table is not a failure: the reader returns 1 and leaves the caller's 7s in place.
    EXPECT_EQ(dao.GetAllInfo(info), 1);
    EXPECT_EQ(info.AnalysisRangeMarker, 7);
    EXPECT_EQ(dao.UpdateInfo({1, 2, 3, 4}), 1);
    EXPECT_EQ(Query(Db(), "SELECT COUNT(*) FROM IniParametersTable"), std::vector<std::string>{"0"});

    ASSERT_EQ(dao.AddInfo({0, 1, 959, 960}), 1);
    // The -1 in the last field is not written, so the 960 from AddInfo survives.
    EXPECT_EQ(dao.UpdateInfo({1, 10, 900, -1}), 1);
    ASSERT_EQ(dao.GetAllInfo(info), 1);
    EXPECT_EQ(info.AnalysisRangeMarker, 1);
    EXPECT_EQ(info.AnalysisRangeStartFrame, 10);
    EXPECT_EQ(info.AnalysisRangeEndFrame, 900);
    EXPECT_EQ(info.RecordTotalFrame, 960);

    ASSERT_EQ(dao.AddInfo({0, 2, 3, 4}), 1);
    ASSERT_EQ(dao.GetAllInfo(info), 1);
    EXPECT_EQ(info.AnalysisRangeStartFrame, 2); // last row wins
    // The vector reader appends without clearing: the element already there plus two rows gives 3.
    std::vector<RuleAnaRangeInfo> all(1);
    ASSERT_EQ(dao.GetAllInfo(all), 1);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CRuleAnaRangeDaoTest, UpgradeCopiesTheThreeRangeColumns) {
    const fs::path old = DbPath("old.db");
    Exec(old,
         "CREATE TABLE IniParametersTable (AnalysisRangeMarker INTEGER, AnalysisRangeStartFrame INTEGER, "
         "AnalysisRangeEndFrame INTEGER); INSERT INTO IniParametersTable VALUES (1, 5, 800);");
    const fs::path noTable = DbPath("empty.db");
    Exec(noTable, "CREATE TABLE Other (x);");
    CRuleAnaRangeDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    ASSERT_EQ(dao.AddInfo({0, 1, 2, 3}), 1);

    // With 1, 1 and 2, 1 as the first arguments Upgrade succeeds without touching the table; the
    // copy below needs 1, 0.
    EXPECT_EQ(dao.Upgrade(1, 1, old), 1);
    EXPECT_EQ(dao.Upgrade(2, 1, old), 1);
    EXPECT_EQ(Query(Db(), "SELECT * FROM IniParametersTable"), std::vector<std::string>{"0|1|2|3"});

    // A source without the table: 0, and the row stays.
    EXPECT_EQ(dao.Upgrade(1, 0, noTable), 0);
    EXPECT_EQ(Query(Db(), "SELECT * FROM IniParametersTable"), std::vector<std::string>{"0|1|2|3"});
    EXPECT_EQ(Errors().size(), 1u);

    EXPECT_EQ(dao.Upgrade(1, 0, old), 1);
    // The old row replaces the existing one. The source has no total column, so the total becomes
    // -1.
    EXPECT_EQ(Query(Db(), "SELECT * FROM IniParametersTable"), std::vector<std::string>{"1|5|800|-1"});
    // Unlike Upgrade, CopyTableColumn keeps the existing rows, hence two afterwards.
    EXPECT_EQ(dao.CopyTableColumn(old), 1);
    EXPECT_EQ(Query(Db(), "SELECT COUNT(*) FROM IniParametersTable"), std::vector<std::string>{"2"});
}

} // namespace
