/*
 * Writes settings through CConfigDao into a scratch SysDB file, then compares what the DAO reports
 * with what raw SQL finds in that file.
 */
#include "studystore/CConfigDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

using QEL::VY7::DAL::CConfigDao;

namespace {

using CConfigDaoTest = CDatabaseTestFixture;

TEST_F(CConfigDaoTest, NewTableHoldsTheSchemaVersionOnce) {
    const auto db = DbPath("SysDB");
    CConfigDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // A repeated call must succeed without adding a second DBVersion row.
    ASSERT_EQ(dao.CreateTable(), 1);
    EXPECT_EQ(Query(db, "select value from Config where key='DBVersion'"), std::vector<std::string>{"1"});
    std::string version;
    EXPECT_EQ(dao.GetConfig("DBVersion", version), 1);
    EXPECT_EQ(version, "1");
}

TEST_F(CConfigDaoTest, SetTwiceKeepsOneRowWithTheNewValue) {
    const auto db = DbPath("SysDB");
    CConfigDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    ASSERT_EQ(dao.SetConfig("ReportPath", "/home/o'neil/first"), 1);
    // Backdating the row lets the comparison below prove that the second SetConfig renews time as
    // well as value.
    Exec(db, "update Config set time='2000-01-01 00:00:00' where key='ReportPath'");
    ASSERT_EQ(dao.SetConfig("ReportPath", "/home/o'neil/second"), 1);
    EXPECT_EQ(Query(db, "select value, time > '2000-01-01 00:00:00' from Config where key='ReportPath'"),
              std::vector<std::string>{"/home/o'neil/second|1"});
    std::string value = "untouched";
    // Spliced into SQL text, this key would match every row; as a plain value it matches none.
    EXPECT_EQ(dao.GetConfig("Missing' OR '1'='1", value), 0);
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(dao.GetConfig("ReportPath", value), 1);
    EXPECT_EQ(value, "/home/o'neil/second");
}

} // namespace
