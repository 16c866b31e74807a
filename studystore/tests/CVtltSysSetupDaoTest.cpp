/*
 * Tests how a block of setup bytes becomes a row of VtltSysSetupTable and how such snapshots are
 * found again. A VtltSetup is built from raw bytes and stored with its change details; the test
 * then checks columns by direct query and through the DAO's records. Selection is tested by
 * status, by origin and by time range. One test leaves the database out and checks the byte
 * conversion alone.
 */
#include "studystore/CVtltSysSetupDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <array>

using QEL::VY7::DAL::CVtltSysSetupDao;
using QEL::VY7::Entity::StudyDateTime;
using QEL::VY7::Entity::VtltSetup;
using QEL::VY7::Entity::VtltSysSetup;

namespace {

class CVtltSysSetupDaoTest : public CDatabaseTestFixture {
protected:
    // Distinct values let a column be traced to its source: 141 in Press_Min can only have come
    // from byte 41.
    static VtltSetup Bytes() {
        std::array<std::uint8_t, VtltSetup::kByteCount> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(100 + i); // byte n holds 100 + n
        return VtltSetup::FromBytes(bytes);
    }
    static StudyDateTime At(const char* text) { return StudyDateTime::FromText(text); }
};

TEST_F(CVtltSysSetupDaoTest, MapsEveryByteToItsColumn) {
    const auto db = DbPath("VtltDB");
    CVtltSysSetupDao dao(db); // the table is created by the first snapshot
    // The flag value needs more than 32 bits, so a narrower column binding would fail the check
    // for 78187493520 below.
    ASSERT_EQ(dao.AddOneSysSetup(Bytes(), 0x1234567890LL, 1, 1, At("2024-03-01 23:10:05"), 300), 1);
    const std::vector<std::pair<const char*, int>> columns = {{"Press_Init", 0},
                                                              {"Ramp_Time", 2},
                                                              {"ResRate_High_Alarm", 18},
                                                              {"Max_APAP", 20},
                                                              {"Auto_Mode", 21},
                                                              {"Press_Min", 41},
                                                              {"Aim_Vt", 43},
                                                              {"iCode_Mode", 19},
                                                              {"Mask_Type", 39},
                                                              {"BackLight_Brightness", 28}};
    for (const auto& [column, byte] : columns)
        EXPECT_EQ(Query(db, std::string("select ") + column + " from VtltSysSetupTable"),
                  std::vector<std::string>{std::to_string(100 + byte)})
            << column;
    // The table keeps 300 in full; it is narrowed to 300 - 256 = 44 when read into a record. Rev4
    // is not written and stays NULL.
    EXPECT_EQ(Query(db, "select ChangeFlag, ChangeFrom, ChangeStatus, ChangeTime, DeviceBasicInfoID, Rev4 "
                        "from VtltSysSetupTable"),
              std::vector<std::string>{"78187493520|1|1|2024-03-01 23:10:05|300|NULL"});
    // Byte 42 has no column: no stored value equals 142.
    EXPECT_EQ(Query(db, "select count(*) from pragma_table_info('VtltSysSetupTable')"),
              std::vector<std::string>{"52"});

    std::vector<VtltSysSetup> out;
    ASSERT_EQ(dao.GetSysSetupByStatus(1, -1, {}, {}, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Aim_Vt, 143);
    EXPECT_EQ(out[0].Max_APAP, 120);
    EXPECT_EQ(out[0].DeviceBasicInfoID, 44); // 300 keeps its low 8 bits
    EXPECT_EQ(out[0].ChangeTime, At("2024-03-01 23:10:05"));
}

TEST_F(CVtltSysSetupDaoTest, SelectsByStatusFromAndTimeOldestFirst) {
    const auto db = DbPath("VtltDB");
    CVtltSysSetupDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // Rows go in newest first (23:30, 23:20, 23:00), so the expected order cannot come from
    // insertion order.
    ASSERT_EQ(dao.AddOneSysSetup(Bytes(), 0, 1, 1, At("2024-03-01 23:30:00"), 1), 1);
    ASSERT_EQ(dao.AddOneSysSetup(Bytes(), 0, 0, 0, At("2024-03-01 23:20:00"), 1), 1);
    ASSERT_EQ(dao.AddOneSysSetup(Bytes(), 0, 2, 1, At("2024-03-01 23:00:00"), 1), 1);
    std::vector<VtltSysSetup> out;
    // With -1 as the second argument the times are ignored: a range in 2030 still finds both rows
    // of status 1.
    ASSERT_EQ(dao.GetSysSetupByStatus(1, -1, At("2030-01-01 00:00:00"), At("2030-01-01 00:00:00"), out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].ChangeFrom, 2);
    EXPECT_EQ(out[1].ChangeFrom, 1);
    out.clear();
    // Here -1 accepts any status and 0 turns the time range on. Both ends count: the rows at 23:20
    // and 23:30 are found and the one at 23:00 is left out.
    ASSERT_EQ(dao.GetSysSetupByStatus(-1, 0, At("2024-03-01 23:20:00"), At("2024-03-01 23:30:00"), out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].ChangeStatus, 0);
    out.clear();
    ASSERT_EQ(dao.GetSysSetupByFrom(0, -1, {}, {}, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ChangeTime, At("2024-03-01 23:20:00"));
}

TEST_F(CVtltSysSetupDaoTest, MissingTableGivesZeroAndNoRows) {
    // Neither CreateTable nor a snapshot has run. Reading does not create the table, so the lookup
    // fails.
    CVtltSysSetupDao dao(DbPath("VtltDB"));
    std::vector<VtltSysSetup> out;
    EXPECT_EQ(dao.GetSysSetupByStatus(1, -1, {}, {}, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(VtltSetupTest, BytesRoundTrip) {
    std::array<std::uint8_t, VtltSetup::kByteCount> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(255 - i);
    const VtltSetup setup = VtltSetup::FromBytes(bytes);
    EXPECT_EQ(setup.iCode_Mode, 255 - 19);
    // Byte 42 has no column, but the struct carries it, so converting to bytes and back loses
    // nothing.
    EXPECT_EQ(setup.Unstored42, 255 - 42);
    EXPECT_EQ(setup.ToBytes(), bytes);
}

} // namespace
