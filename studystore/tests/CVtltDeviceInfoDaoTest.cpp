/*
 * Checks that device records are keyed by serial number: adding a known serial rewrites its row
 * and keeps its infoID, while a new serial gets a row of its own.
 */
#include "studystore/CVtltDeviceInfoDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

using QEL::VY7::DAL::CVtltDeviceInfoDao;
using QEL::VY7::Entity::VtltDeviceInfo;

namespace {

using CVtltDeviceInfoDaoTest = CDatabaseTestFixture;

TEST_F(CVtltDeviceInfoDaoTest, SerialsABAGiveTwoRowsAndKeepIds) {
    const auto db = DbPath("VtltDB");
    CVtltDeviceInfoDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    ASSERT_EQ(dao.AddOneDeviceInfo({"SN-A", 20, 4, 3}), 1);
    ASSERT_EQ(dao.AddOneDeviceInfo({"SN-'B'", 25, 5, 1}), 1);
    ASSERT_EQ(dao.AddOneDeviceInfo({"SN-A", 30, 6, 7}), 1);
    EXPECT_EQ(Query(db, "select * from VtltDeviceInfoTable order by infoID"),
              (std::vector<std::string>{"1|SN-A|30|6|7|NULL|NULL|NULL", "2|SN-'B'|25|5|1|NULL|NULL|NULL"}));
    int id = -1;
    EXPECT_EQ(dao.GetInfoIDByDeviceSN("SN-'B'", id), 1);
    EXPECT_EQ(id, 2);
    // The whole text is matched as one literal serial, so nothing is found: the result is 0 and id
    // drops from 2 to 0.
    EXPECT_EQ(dao.GetInfoIDByDeviceSN("SN-A' OR '1'='1", id), 0);
    EXPECT_EQ(id, 0);
    VtltDeviceInfo info;
    ASSERT_EQ(dao.GetDeviceInfoByID(1, info), 1);
    EXPECT_EQ(info.Device_ID, "SN-A");
    EXPECT_EQ(info.Press_High, 30);
    VtltDeviceInfo untouched{"keep", 1, 2, 3};
    // Unlike the serial lookup, a missing ID returns 1 and leaves the record as it was.
    EXPECT_EQ(dao.GetDeviceInfoByID(9, untouched), 1);
    EXPECT_EQ(untouched.Device_ID, "keep");
}

} // namespace
