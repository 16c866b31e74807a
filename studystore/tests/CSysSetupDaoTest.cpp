/*
 * Tests the system settings table, which holds a single default row after creation. Updates write
 * all twelve fields of that row and never add one, so the row made by CreateTable has to exist for
 * a setting to be kept.
 */
#include "studystore/CSysSetupDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using QEL::VY7::DAL::CSysSetupDao;
using QEL::VY7::Entity::SysInfo;

namespace {

class CSysSetupDaoTest : public CDatabaseTestFixture {};

TEST_F(CSysSetupDaoTest, NewTableHoldsExactlyTheDefaultRowAndIsNotCreatedTwice) {
    CSysSetupDao dao(DbPath("SysDB"));
    ASSERT_EQ(dao.CreateTable(), 1);
    const std::vector<std::string> row = {"16777215|16777215|16777215|16777215|1|30|50|1|1|30|1|30"};
    EXPECT_EQ(Query(DbPath("SysDB"), "SELECT * FROM SysSettingTable"), row);
    // The second call must fail and leave the row alone. Since updates do not select a row, an
    // extra default row would stay in the table unnoticed.
    EXPECT_EQ(dao.CreateTable(), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "SysSetupDao");
    EXPECT_EQ(Query(DbPath("SysDB"), "SELECT * FROM SysSettingTable"), row);
    // The review program reads the columns by these declared types.
    EXPECT_NE(SchemaOf(DbPath("SysDB"), "SysSettingTable").find("'PowerFre' INTERGER DEFAULT (null)"),
              std::string::npos);
}

TEST_F(CSysSetupDaoTest, UpdateWritesEveryFieldAndReadsBack) {
    CSysSetupDao dao(DbPath("SysDB"));
    ASSERT_EQ(dao.CreateTable(), 1);
    // The colours, steps and power frequency all differ, so two swapped columns would show up in
    // the comparison.
    SysInfo info{1, 2, 3, 4, false, 10, 60, false, true, 15, false, 20};
    ASSERT_EQ(dao.UpdateInfo(info), 1);
    std::vector<SysInfo> out;
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    ASSERT_EQ(out.size(), 1u);
    const SysInfo& r = out[0];
    // Comparing tuples checks all twelve fields in one assertion, in the order in which they were
    // initialised.
    EXPECT_EQ(std::make_tuple(r.SignalWndBkColor, r.TrendWndBkColor, r.SleepStageNavigatorWndBkColor,
                              r.TrendNavigatorWndBkColor, r.MouseWheelByScreenFlag, r.MouseWheelBySecondStep,
                              r.PowerFre, r.OpenVoltmeterFlag, r.AutoForwardByScreenFlag,
                              r.AutoForwardBySecondStep, r.AutoBackwardByScreenFlag,
                              r.AutoBackwardBySecondStep),
              std::make_tuple(1, 2, 3, 4, false, 10, 60, false, true, 15, false, 20));
}

TEST_F(CSysSetupDaoTest, UpdateOnAnEmptyTableAddsNoRow) {
    CSysSetupDao dao(DbPath("SysDB"));
    ASSERT_EQ(dao.CreateTable(), 1);
    // ClearTable removes the default row but keeps the table, so the update below runs without
    // error, returns 1 and changes nothing.
    ASSERT_EQ(dao.ClearTable(), 1);
    ASSERT_EQ(dao.UpdateInfo(SysInfo{}), 1);
    std::vector<SysInfo> out;
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    EXPECT_TRUE(out.empty());
}

} // namespace
